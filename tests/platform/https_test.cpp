// HTTPS against the reference service with a certificate made for the test:
// trusted through an explicit CA bundle, refused without it or with another
// authority's, and never passed over or retried over plain HTTP.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDir>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <string>
#include <thread>

#include "account/cipher.h"
#include "core/data_dir.h"
#include "core/gbk.h"
#include "platform/ca_bundle.h"
#include "platform/http_transfer.h"
#include "platform/web_browser.h"
#include "reference_service.h"
#include "support/test_tls.h"

namespace rongfan::platform {
namespace {

using namespace http_errors;

// Each test gets a temporary directory with two unrelated authorities, the service's and a
// stranger's, plus a reference service started with the service's certificate and a one-member
// file. TearDown resets the trusted bundle to empty, so a bundle trusted in one test does not
// carry into the next.
class HttpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString();
    mine = test::makeTestCertificates(path, "service");
    stranger = test::makeTestCertificates(path, "stranger");
    // One tab-separated member line: the account that the login below uses.
    ASSERT_TRUE(core::writeFileAtomically(path + "/m.txt", "13800000000\tsecret\n"));
    service::ServiceOptions options;
    // Port 0 asks for a free port, and url() builds on the baseUrl the service reports.
    options.port = 0;
    options.membersFile = path + "/m.txt";
    options.certFile = mine.certFile;
    options.keyFile = mine.keyFile;
    service = std::make_unique<service::ReferenceService>(options);
    ASSERT_TRUE(service->start()) << service->errorText();
  }
  void TearDown() override { trustCaBundle(""); }

  std::string url(const std::string& path) const { return service->baseUrl() + path; }

  QTemporaryDir dir;
  test::TestCertificates mine;
  test::TestCertificates stranger;
  std::unique_ptr<service::ReferenceService> service;
};

TEST_F(HttpsTest, TransfersTrustTheSystemAndTheConfiguredBundleOnly) {
  // The login query carries the member's number and password joined by "{ssp}" and encrypted with
  // LoginKey.
  const std::string login = url("/gegu/login_yanzheng.asp?vb6=" +
                                account::Encrypt("13800000000{ssp}secret", account::LoginKey));
  // Makes sure the service really serves https, so the cases below test certificate trust and not
  // plain HTTP.
  ASSERT_EQ(login.rfind("https://", 0), 0u);
  struct Case {
    const char* what;
    std::string bundle;
    bool answered;
  };
  // Each case installs a bundle, then a fresh transfer logs in. Only the service's own authority
  // lets the login succeed, and any refusal must be kCertificateRefused with a description that
  // mentions the certificate.
  const Case cases[] = {
      {"the system's authorities only", "", false},
      {"another authority's bundle", stranger.caFile, false},
      {"the service's authority", mine.caFile, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(trustCaBundle(c.bundle));
    HttpTransfer http;
    try {
      const std::string answer = http.openUrl(login);
      EXPECT_TRUE(c.answered);
      EXPECT_NE(answer.find("登录成功"), std::string::npos);
    } catch (const HttpError& e) {
      EXPECT_FALSE(c.answered) << e.description;
      EXPECT_EQ(e.number, kCertificateRefused);
      EXPECT_NE(e.description.find("证书"), std::string::npos) << e.description;
    }
  }

  // A bundle that holds no certificate is refused, and trusts nothing more.
  std::string error;
  // The key file holds no certificate, so it is refused with a reason. The fetch below shows that
  // the failed call also drops the service's authority that the last case trusted.
  EXPECT_FALSE(trustCaBundle(mine.keyFile, &error));
  EXPECT_NE(error.find("no certificate"), std::string::npos);
  HttpTransfer http;
  EXPECT_THROW(http.openUrl(url("/blank.htm")), HttpError);
}

// A trusted https page that redirects to plain HTTP is not followed there.
TEST_F(HttpsTest, ARedirectNeverTakesAnHttpsTransferDownToHttp) {
  // A plain server, and a TLS server with the service's certificate that answers every request
  // with a redirect to the plain one.
  httplib::Server plain;
  plain.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("sent in the clear", "text/plain");
  });
  const int plainPort = plain.bind_to_any_port("127.0.0.1");
  httplib::SSLServer secure(mine.certFile.c_str(), mine.keyFile.c_str());
  secure.Get("/", [plainPort](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://127.0.0.1:" + std::to_string(plainPort) + "/");
  });
  const int securePort = secure.bind_to_any_port("127.0.0.1");
  std::thread plainThread([&] { plain.listen_after_bind(); });
  std::thread secureThread([&] { secure.listen_after_bind(); });

  ASSERT_TRUE(trustCaBundle(mine.caFile));
  HttpTransfer http;
  std::string answer;
  // The assignment never runs when openUrl throws, so an empty answer shows that the plain page's
  // text was not returned.
  EXPECT_THROW(answer = http.openUrl("https://127.0.0.1:" + std::to_string(securePort) + "/"),
               HttpError);
  EXPECT_EQ(answer, "");
  // Both servers are stopped before joining, since each listen thread returns only after stop().
  plain.stop();
  secure.stop();
  plainThread.join();
  secureThread.join();
}

// `rongfan-cli update` against the TLS service: its authority comes from
// RONGFAN_CA_BUNDLE, as the program's from CaBundle; another authority's
// certificate fails the update with the reason.
TEST_F(HttpsTest, TheUpdateCommandTrustsTheBundleOfItsEnvironmentOnly) {
  // Runs the CLI with RONGFAN_CA_BUNDLE set and stdout and stderr merged. It returns the exit
  // code, or -1 after a crash or after 120 s, when the process is killed and reaped.
  const auto update = [&](const std::string& bundle, const QString& dataDir, QString* out) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RONGFAN_CA_BUNDLE", QString::fromStdString(bundle));
    cli.setProcessEnvironment(env);
    cli.setProcessChannelMode(QProcess::MergedChannels);
    cli.start(QStringLiteral(RONGFAN_CLI),
              {"--data-dir", dataDir, "update", "--service-host",
               QString::fromStdString(service->baseUrl())});
    if (!cli.waitForFinished(120000)) {
      cli.kill();
      cli.waitForFinished();
      return -1;
    }
    *out = QString::fromUtf8(cli.readAll());
    return cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
  };
  // Separate data directories, so the trusted run starts from nothing that the refused run left
  // behind.
  ASSERT_TRUE(QDir(dir.path()).mkpath("refused") && QDir(dir.path()).mkpath("trusted"));

  QString out;
  // The stranger's authority must give exit code 1 and output that starts "failed" and names the
  // certificate; the service's own authority must give 0 and "updated".
  EXPECT_EQ(update(stranger.caFile, dir.filePath("refused"), &out), 1) << out.toStdString();
  EXPECT_TRUE(out.startsWith("failed") && out.contains("certificate")) << out.toStdString();

  EXPECT_EQ(update(mine.caFile, dir.filePath("trusted"), &out), 0) << out.toStdString();
  EXPECT_TRUE(out.startsWith("updated")) << out.toStdString();
}

// Runs the event loop until the browser's load is complete (at most 60 s).
bool complete(WebBrowser& browser) {
  // readyState is checked again on each statusTextChange, and the 60 s single shot quits the loop
  // as a fallback. The loop is entered only when the load is not already complete, because it
  // would otherwise wait for a signal that has already come.
  QEventLoop loop;
  QObject::connect(&browser, &BrowserView::statusTextChange, &loop, [&] {
    if (browser.readyState() == BrowserView::Complete) loop.quit();
  });
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  if (browser.readyState() != BrowserView::Complete) loop.exec();
  return browser.readyState() == BrowserView::Complete;
}

TEST_F(HttpsTest, BrowserPagesAreRefusedUnlessTheBundleVouchesForTheCertificate) {
  WebBrowser browser;
  browser.setSilent(true);
  // Refused first: an accepted certificate is remembered by the engine.
  ASSERT_TRUE(trustCaBundle(stranger.caFile));
  browser.navigate(QString::fromStdString(url("/")));
  ASSERT_TRUE(complete(browser));
  // A refused page shows the fixed certificate body in place of the page.
  EXPECT_EQ(browser.bodyText(), WebBrowser::kCertificateBody);

  ASSERT_TRUE(trustCaBundle(mine.caFile));
  browser.navigate(QString::fromStdString(url("/")));
  ASSERT_TRUE(complete(browser));
  EXPECT_TRUE(browser.bodyText().contains(QStringLiteral("榕帆")))
      << browser.bodyText().toStdString();
}

// Certificates that the trusted authority signed but that still do not fit:
// made for another host, out of date, not valid yet. Transfers and pages
// refuse them alike, and what comes back is the refusal, never the page.
TEST_F(HttpsTest, ATrustedAuthoritysCertificateThatDoesNotFitIsRefused) {
  struct Case {
    const char* name;
    test::ServerCertificate certificate;
  };
  const Case cases[] = {
      {"other-host", {"elsewhere.example", "DNS:elsewhere.example"}},
      {"other-address", {"127.0.0.2", "IP:127.0.0.2"}},
      {"expired", {"127.0.0.1", "IP:127.0.0.1,DNS:localhost", -48, -24}},
      {"not-yet-valid", {"127.0.0.1", "IP:127.0.0.1,DNS:localhost", 24, 48}},
  };
  WebBrowser browser;
  browser.setSilent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh authority for each case, made in the fixture's directory under the case name, so
    // each service is trusted only through its own CA.
    const test::TestCertificates certificates =
        test::makeTestCertificates(dir.path().toStdString(), c.name, c.certificate);
    service::ServiceOptions options;
    options.port = 0;
    options.certFile = certificates.certFile;
    options.keyFile = certificates.keyFile;
    service::ReferenceService wrong(options);
    ASSERT_TRUE(wrong.start()) << wrong.errorText();
    // The signing authority is trusted, so any refusal must come from the certificate itself not
    // fitting.
    ASSERT_TRUE(trustCaBundle(certificates.caFile));

    HttpTransfer http;
    std::string answer;
    try {
      answer = http.openUrl(wrong.baseUrl() + "/dapan/1210zuixin_rq.asp");
      // Getting here means the certificate was accepted, which fails the case.
      ADD_FAILURE() << "answered: " << answer;
    } catch (const HttpError& e) {
      EXPECT_EQ(e.number, kCertificateRefused) << e.description;
      EXPECT_NE(e.description.find("服务器证书无法验证"), std::string::npos) << e.description;
    }

    // The same browser is reused for every case, and each load must still end in kCertificateBody.
    browser.navigate(QString::fromStdString(wrong.baseUrl() + "/"));
    ASSERT_TRUE(complete(browser));
    EXPECT_EQ(browser.bodyText().toStdString(), WebBrowser::kCertificateBody.toStdString());
  }
}

}  // namespace
}  // namespace rongfan::platform
