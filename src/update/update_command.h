// `rongfan-cli update [--service-host H]`: the update window's data check and
// download without windows.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "update/update_protocol.h"

namespace rongfan::update {

// `args` are the words after "update". Fetches over libcurl
// (platform::curlFetch): defined in the rongfan_fetch library. Prints one line on `out`, "current
// DATE", "updated OLD -> NEW" (OLD "(none)" when the file had no date) or
// "failed: REASON", and returns 0, 0 or 1; a bad argument goes to `err` with
// 2. `dataDir` is the folder of zhibiao.ini. The service host is
// --service-host, else RONGFAN_SERVICE_HOST, else "ServiceHost = ..." in
// rongfan.conf of the user's config folder, else 127.0.0.1:8070.
int runUpdateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& dataDir);
// The same over another fetch. `transferError`, when given, says why the
// last fetch had no answer; a failure line ends with it.
int runUpdateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& dataDir, const Fetch& fetch,
                     const std::string* transferError = nullptr);

}  // namespace rongfan::update
