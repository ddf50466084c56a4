#include "core/service_address.h"

namespace rongfan::core {
namespace {

// Only text is lowered, and only ASCII capitals, so prefix must be given in lower case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

bool isHttpsUrl(std::string_view url) { return startsWithIgnoringCase(url, "https://"); }

std::string serviceSite(std::string_view serviceHost) {
  std::string scheme = "http://";
  if (isHttpsUrl(serviceHost)) {
    scheme = "https://";
    serviceHost.remove_prefix(8);
  } else if (startsWithIgnoringCase(serviceHost, "http://")) {
    serviceHost.remove_prefix(7);
  }
  while (!serviceHost.empty() && serviceHost.back() == '/') serviceHost.remove_suffix(1);
  return scheme + std::string(serviceHost);
}

std::string serviceUrl(std::string_view serviceHost, std::string_view path) {
  return serviceSite(serviceHost) + std::string(path);
}

}  // namespace rongfan::core
