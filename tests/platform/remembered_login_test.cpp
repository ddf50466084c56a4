// The remembered login over the real settings file and the real secret
// store: with a Secret Service (gnome-keyring, in the test run that
// scripts/with_keyring.sh makes: the Keyring* tests) and with none (every
// other run, where the tests see no session bus).
#include "platform/remembered_login.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <optional>

#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "support/scoped_env.h"

namespace rongfan::platform {
namespace {

using Place = RememberedLogin::Place;
using Status = SecretStore::Status;

// Runs one asynchronous operation to its answer (at most 20 s).
template <typename T, typename Start>
std::optional<T> await(Start start) {
  QEventLoop loop;
  std::optional<T> result;
  start(&loop, [&](T value) {
    result = value;
    loop.quit();
  });
  QTimer::singleShot(20000, &loop, &QEventLoop::quit);
  if (!result) loop.exec();
  return result;
}

class RememberedLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
    settings.emplace();
    remembered.emplace(*settings, secrets);
  }
  void TearDown() override {
    remembered.reset();
    settings.reset();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }

  std::optional<Place> remember(const QString& user, const QString& password) {
    return await<Place>(
        [&](QObject* c, auto done) { remembered->remember(user, password, c, done); });
  }
  std::optional<RememberedLogin::Loaded> load() {
    return await<RememberedLogin::Loaded>(
        [&](QObject* c, auto done) { remembered->load(c, done); });
  }
  std::optional<Status> forget() {
    return await<Status>([&](QObject* c, auto done) {
      remembered->forget(c, [done](bool cleared, Status s) {
        EXPECT_TRUE(cleared);
        done(s);
      });
    });
  }
  std::optional<SecretStore::Answer> secret(const QString& user) {
    return await<SecretStore::Answer>([&](QObject* c, auto done) { secrets.read(user, c, done); });
  }
  QString fileValue(const char* key) { return settings->value("Data", key); }
  // `rongfan --forget-login`, as a user runs it, on this test's settings file
  // and secret store (if any); its exit code, or -1.
  int forgetLoginCommand(QByteArray* out) {
    QProcess rongfan;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("RONGFAN_DATA_DIR", home.filePath("data"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    rongfan.setProcessEnvironment(env);
    rongfan.start(QStringLiteral(RONGFAN_APP), {QStringLiteral("--forget-login")});
    if (!rongfan.waitForFinished(60000)) {
      rongfan.kill();
      rongfan.waitForFinished();
      return -1;
    }
    *out = rongfan.readAllStandardOutput();
    return rongfan.exitStatus() == QProcess::NormalExit ? rongfan.exitCode() : -1;
  }
  QByteArray fileBytes() {
    QFile file(settings->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  static unsigned mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
  }

  QTemporaryDir home;
  KeychainSecretStore secrets;
  std::optional<QtSettingsStore> settings;
  std::optional<RememberedLogin> remembered;
};

TEST_F(RememberedLoginTest, WithoutASecretStoreThePasswordStaysInThePrivateSettingsFile) {
  if (!qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) GTEST_SKIP() << "a store is there";
  ASSERT_EQ(remember("13800000000", "密码 a=1;b"), Place::SettingsFile);
  EXPECT_EQ(fileValue("Username"), "13800000000");
  EXPECT_EQ(fileValue("Password"), "密码 a=1;b");
  EXPECT_EQ(mode(settings->fileName()), 0600u);
  EXPECT_EQ(mode(QFileInfo(settings->fileName()).absolutePath()), 0700u);

  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->user, "13800000000");
  EXPECT_EQ(loaded->password, "密码 a=1;b");
  EXPECT_TRUE(loaded->fromSettingsFile);

  // A changed password follows only for the remembered number.
  QObject context;
  remembered->rememberChangedPassword("13900000000", "other", &context, [](Place) {});
  EXPECT_EQ(await<Place>([&](QObject* c, auto done) {
              remembered->rememberChangedPassword("13800000000", "新的", c, done);
            }),
            Place::SettingsFile);
  EXPECT_EQ(fileValue("Password"), "新的");

  EXPECT_EQ(forget(), Status::Unavailable);
  EXPECT_EQ(fileValue("Username"), "");
  EXPECT_EQ(fileValue("Password"), "");
  EXPECT_EQ(load()->user, "");
}

TEST_F(RememberedLoginTest, TheForgetCommandClearsTheSettingsFileWithoutASecretStore) {
  if (!qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) GTEST_SKIP() << "a store is there";
  ASSERT_EQ(remember("13800000000", "to be forgotten"), Place::SettingsFile);
  QByteArray out;
  EXPECT_EQ(forgetLoginCommand(&out), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("secret store: could not be reached")) << out.toStdString();
  // Read from the file itself: this process's settings object holds its own copy.
  EXPECT_FALSE(fileBytes().contains("13800000000")) << fileBytes().toStdString();
  EXPECT_FALSE(fileBytes().contains("to be forgotten"));
}

// A settings file of an older run, readable by others, holding the password:
// with no store to move it to, the password stays in the file, which the
// next login makes private with its folder.
TEST_F(RememberedLoginTest, WithoutASecretStoreAnOlderRunsPasswordStaysAndIsMadePrivate) {
  if (!qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) GTEST_SKIP() << "a store is there";
  const QString path = settings->fileName();
  const QString folder = QFileInfo(path).absolutePath();
  ASSERT_TRUE(QDir().mkpath(folder));
  QFile older(path);
  ASSERT_TRUE(older.open(QIODevice::WriteOnly));
  older.write("[Data]\nUsername=13800000000\nPassword=from-an-older-run\n");
  older.close();
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
  remembered.reset();
  settings.emplace();
  remembered.emplace(*settings, secrets);

  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->password, "from-an-older-run");
  EXPECT_TRUE(loaded->fromSettingsFile);

  ASSERT_EQ(remember("13800000000", "from-an-older-run"), Place::SettingsFile);
  EXPECT_EQ(fileValue("Password"), "from-an-older-run");
  EXPECT_TRUE(fileBytes().contains("from-an-older-run"));
  EXPECT_EQ(mode(path), 0600u);
  EXPECT_EQ(mode(folder), 0700u);
}

// The tests below need a Secret Service: scripts/with_keyring.sh runs them.
class KeyringRememberedLoginTest : public RememberedLoginTest {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) {
      GTEST_SKIP() << "runs under scripts/with_keyring.sh";
    }
    RememberedLoginTest::SetUp();
    // One keyring serves the whole run: each test starts without our secrets.
    for (const QString user : {"13800000000", "13900000000"}) {
      ASSERT_EQ(await<SecretStore::Answer>([&](QObject* c, auto done) {
                  secrets.remove(user, c, done);
                })->status,
                Status::Ok);
    }
  }
};

TEST_F(KeyringRememberedLoginTest, ThePasswordGoesToTheSecretStoreOnly) {
  ASSERT_EQ(remember("13800000000", "密码 secret-1"), Place::SecretStore);
  EXPECT_EQ(fileValue("Username"), "13800000000");
  EXPECT_EQ(fileValue("Password"), "");
  EXPECT_FALSE(fileBytes().contains("secret-1"));
  const auto kept = secret("13800000000");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->status, Status::Ok) << kept->error.toStdString();
  EXPECT_EQ(kept->secret, "密码 secret-1");

  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->user, "13800000000");
  EXPECT_EQ(loaded->password, "密码 secret-1");
  EXPECT_FALSE(loaded->fromSettingsFile);

  EXPECT_EQ(await<Place>([&](QObject* c, auto done) {
              remembered->rememberChangedPassword("13800000000", "changed", c, done);
            }),
            Place::SecretStore);
  EXPECT_EQ(secret("13800000000")->secret, "changed");
}

TEST_F(KeyringRememberedLoginTest, AnOlderRunsPasswordMovesIntoTheStoreAtTheNextLogin) {
  settings->setValue("Data", "Username", "13800000000");
  settings->setValue("Data", "Password", "from-an-older-run");
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->password, "from-an-older-run");
  EXPECT_TRUE(loaded->fromSettingsFile);
  EXPECT_EQ(fileValue("Password"), "from-an-older-run");  // loading moves nothing

  ASSERT_EQ(remember("13800000000", "from-an-older-run"), Place::SecretStore);
  EXPECT_EQ(fileValue("Password"), "");
  EXPECT_FALSE(fileBytes().contains("from-an-older-run"));
  EXPECT_EQ(secret("13800000000")->secret, "from-an-older-run");
  EXPECT_FALSE(load()->fromSettingsFile);
}

// A run without the store (a bare session) remembered a newer password in
// the file; the store still holds the one before. The newer one is loaded,
// and moves into the store at the next login.
TEST_F(KeyringRememberedLoginTest, APasswordRememberedWhileTheStoreWasAwayIsTheOneLoaded) {
  ASSERT_EQ(remember("13800000000", "kept-in-the-store"), Place::SecretStore);
  {
    const test::ScopedEnv noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    ASSERT_EQ(remember("13800000000", "newer-in-the-file"), Place::SettingsFile);
  }
  const auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->password, "newer-in-the-file");
  EXPECT_TRUE(loaded->fromSettingsFile);

  ASSERT_EQ(remember("13800000000", "newer-in-the-file"), Place::SecretStore);
  EXPECT_EQ(fileValue("Password"), "");
  EXPECT_EQ(secret("13800000000")->secret, "newer-in-the-file");
  EXPECT_EQ(load()->password, "newer-in-the-file");
}

TEST_F(KeyringRememberedLoginTest, ForgettingRemovesBothAndAnotherMemberReplacesTheFirst) {
  ASSERT_EQ(remember("13800000000", "first"), Place::SecretStore);
  ASSERT_EQ(remember("13900000000", "second"), Place::SecretStore);
  EXPECT_EQ(fileValue("Username"), "13900000000");
  // The first member's secret is removed once the second one is stored; the
  // removal may still be on its way.
  std::optional<SecretStore::Answer> first;
  for (int read = 0; read < 20; ++read) {
    first = secret("13800000000");
    if (!first || first->status != Status::Ok) break;
  }
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, Status::NotFound);
  EXPECT_EQ(secret("13900000000")->secret, "second");

  EXPECT_EQ(forget(), Status::Ok);
  EXPECT_EQ(fileValue("Username"), "");
  EXPECT_EQ(secret("13900000000")->status, Status::NotFound);
  EXPECT_EQ(load()->user, "");
  EXPECT_EQ(forget(), Status::Ok);  // nothing left to forget is fine
}

// The command the README gives for forgetting removes the password from the
// secret store and the number from the settings file.
TEST_F(KeyringRememberedLoginTest, TheForgetCommandRemovesBoth) {
  ASSERT_EQ(remember("13800000000", "to be forgotten"), Place::SecretStore);
  QByteArray out;
  EXPECT_EQ(forgetLoginCommand(&out), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("secret store: no password of the program is left"))
      << out.toStdString();
  EXPECT_FALSE(fileBytes().contains("13800000000")) << fileBytes().toStdString();
  EXPECT_EQ(secret("13800000000")->status, Status::NotFound);
}

}  // namespace
}  // namespace rongfan::platform
