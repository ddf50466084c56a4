#pragma once

#include <string>
#include <string_view>

namespace rongfan::core {

// Every address of the service is built from `ServiceHost` here. The value
// is "host[:port]", reached over HTTP as the service always was, or names
// its scheme: "https://host[:port]" for TLS ("http://host[:port]" is plain
// "host[:port]"). The scheme is matched without regard to letter case;
// slashes at the end are dropped.

// "http://host[:port]" or "https://host[:port]", without a path.
std::string serviceSite(std::string_view serviceHost);

// The site and the path ("/gegu/...", with its query), as written.
std::string serviceUrl(std::string_view serviceHost, std::string_view path);

// True for an "https:" address (letter case of the scheme ignored).
bool isHttpsUrl(std::string_view url);

}  // namespace rongfan::core
