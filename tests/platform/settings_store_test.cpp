/*
 * Tests QtSettingsStore with the QSettings user scope pointed at a temporary folder. Values go to
 * rongfan/rongfan.ini under that folder, a fresh store reads them back, and a missing key reads as
 * an empty string. Each write leaves the file readable by its owner only.
 */
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace rongfan::platform {
namespace {

// Points the user scope of QSettings at a temporary folder for one test.
class SettingsStoreTest : public ::testing::Test {
 protected:
  // The INI user scope must point at the temporary folder before any QtSettingsStore is built, or
  // the test would write to the real config folder.
  void SetUp() override {
    ASSERT_TRUE(home.isValid());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, home.path());
  }
  void TearDown() override {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
  }

  // Keeps only the permission bits, e.g. 0100600 becomes 0600; a failed stat gives 0, so a missing
  // file fails the 0600 checks.
  static unsigned mode(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return 0;
    return st.st_mode & 0777;
  }

  QString filePath() const { return home.filePath("rongfan/rongfan.ini"); }

  QTemporaryDir home;
};

TEST_F(SettingsStoreTest, RemembersTheLoginInAnOwnerOnlyFile) {
  {
    QtSettingsStore store;
    EXPECT_EQ(store.fileName(), filePath());
    EXPECT_EQ(store.value("Data", "Username"), "");
    EXPECT_TRUE(store.setValue("Data", "Username", "13800000000"));
    EXPECT_TRUE(store.setValue("Data", "Password", "密码 a=1;b"));
  }
  EXPECT_EQ(mode(filePath()), 0600u);

  QtSettingsStore again;
  EXPECT_EQ(again.value("Data", "Username"), "13800000000");
  EXPECT_EQ(again.value("Data", "Password"), "密码 a=1;b");
  EXPECT_EQ(again.value("Data", "Missing"), "");
}

TEST_F(SettingsStoreTest, AReadableFileIsMadePrivateAtTheNextWrite) {
  ASSERT_TRUE(QDir(home.path()).mkpath("rongfan"));
  QFile file(filePath());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[Data]\nUsername=13900000000\n");
  file.close();
  // A file readable by others, as an older run may have left it; the write below must narrow it to
  // 0600.
  ASSERT_EQ(::chmod(QFile::encodeName(filePath()).constData(), 0644), 0);

  QtSettingsStore store;
  EXPECT_EQ(store.value("Data", "Username"), "13900000000");
  EXPECT_TRUE(store.setValue("Data", "Password", "x"));
  EXPECT_EQ(mode(filePath()), 0600u);
  // A fresh store shows the rewrite kept the earlier Username.
  EXPECT_EQ(QtSettingsStore().value("Data", "Username"), "13900000000");
}

}  // namespace
}  // namespace rongfan::platform
