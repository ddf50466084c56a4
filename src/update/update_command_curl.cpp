// The command's real fetch is wired here, apart from update_command.cpp, so
// that the window-free library does not need libcurl.
#include <ostream>

#include "platform/curl_fetch.h"
#include "update/update_command.h"

namespace rongfan::update {

int runUpdateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& dataDir) {
  // Every failure the chain reports as "no answer" ends right after the
  // fetch that failed, so the last transfer's error is the one to show.
  std::string lastError;
  const Fetch fetch = [&lastError](const std::string& url) {
    lastError.clear();
    return platform::curlFetch(url, &lastError);
  };
  return runUpdateCommand(args, out, err, dataDir, fetch, &lastError);
}

}  // namespace rongfan::update
