#include "core/service_address.h"

#include <gtest/gtest.h>

namespace rongfan::core {
namespace {

TEST(ServiceAddress, TheHostNamesItsSchemeOrIsReachedOverHttp) {
  struct Case {
    const char* host;
    const char* site;
  };
  const Case cases[] = {
      {"127.0.0.1:8070", "http://127.0.0.1:8070"},
      {"www.example.cn", "http://www.example.cn"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
      {"HTTPS://Example.cn/", "https://Example.cn"},
      {"http://example.cn//", "http://example.cn"},
      {"[::1]:8070", "http://[::1]:8070"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(serviceSite(c.host), c.site);
    EXPECT_EQ(serviceUrl(c.host, "/gegu/login_yanzheng.asp?vb6=.1"),
              std::string(c.site) + "/gegu/login_yanzheng.asp?vb6=.1");
  }
  EXPECT_TRUE(isHttpsUrl("HTTPS://x/"));
  EXPECT_FALSE(isHttpsUrl("http://x/"));
  EXPECT_FALSE(isHttpsUrl("httpsx"));
}

}  // namespace
}  // namespace rongfan::core
