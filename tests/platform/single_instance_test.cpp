#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QTemporaryDir>

#include "ui/wait.h"

namespace rongfan::platform {
namespace {

// Each test gets a runtime folder of its own, where the sockets live.
class SingleInstanceTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(runtime_.isValid());
    QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }

  QTemporaryDir runtime_;
  QByteArray saved_;
};

struct Exchange {
  const char* what;
  QByteArray request;
  bool hangUp;  // the client goes away after writing
  bool activates;
  QByteArray answer;
};

TEST_F(SingleInstanceTest, TheRunningCopyAnswersOnlyItsOneRequest) {
  SingleInstance running("/home/u/.local/share/rongfan");
  QString error;
  ASSERT_EQ(running.claim(error), SingleInstance::Claim::First) << error.toStdString();
  EXPECT_TRUE(running.socketPath().startsWith(runtime_.path() + "/rongfan-"));
  int activations = 0;
  QObject::connect(&running, &SingleInstance::activationRequested, [&] { ++activations; });

  const Exchange exchanges[] = {
      {"the request", "dis\n", false, true, "ok\n"},
      {"another word", "hide\n", false, false, ""},
      {"a request cut short", "di", true, false, ""},
      {"an endless line", QByteArray(200, 'd'), false, false, ""},
  };
  for (const Exchange& e : exchanges) {
    SCOPED_TRACE(e.what);
    activations = 0;
    QLocalSocket client;
    client.connectToServer(running.socketPath());
    ASSERT_TRUE(client.waitForConnected(1000));
    client.write(e.request);
    client.flush();
    if (e.hangUp) client.disconnectFromServer();
    ASSERT_TRUE(ui::waitUntil([&] { return client.state() == QLocalSocket::UnconnectedState; },
                              nullptr, 2000));
    EXPECT_EQ(client.readAll(), e.answer);
    EXPECT_EQ(activations, e.activates ? 1 : 0);
  }
}

TEST_F(SingleInstanceTest, ALaterStartFindsTheCopyOfItsOwnDataFolderOnly) {
  SingleInstance running("/data/a");
  QString error;
  ASSERT_EQ(running.claim(error), SingleInstance::Claim::First);

  // Another data folder runs beside it.
  SingleInstance beside("/data/b");
  EXPECT_EQ(beside.claim(error), SingleInstance::Claim::First);
  EXPECT_NE(beside.socketPath(), running.socketPath());

  // The same folder finds the running copy; here its event loop cannot run
  // while the later start waits, as when it is busy, so no answer comes.
  SingleInstance later("/data/a");
  EXPECT_EQ(later.claim(error, 300), SingleInstance::Claim::NotAnswering);
  EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace rongfan::platform
