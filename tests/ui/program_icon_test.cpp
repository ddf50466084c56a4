/*
 * Tests lookUpProgramIcon against an icon theme the test builds itself: with nothing installed the
 * compiled-in icon is returned, and an icon of the program's id placed in the theme is preferred
 * over it. Theme search paths and the theme name are process-wide, so the fixture saves them,
 * points them at a temporary folder and restores them in TearDown.
 */
#include "ui/program_icon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace rongfan::ui {
namespace {

// Theme folders of the test's own, and the theme, put back afterwards.
class ProgramIconTest : public testing::Test {
 protected:
  void SetUp() override {
    savedPaths_ = QIcon::themeSearchPaths();
    savedTheme_ = QIcon::themeName();
    ASSERT_TRUE(themes_.isValid());
    // Only the empty temporary folder is searched, so no icon installed on the machine can be
    // found.
    QIcon::setThemeSearchPaths({themes_.path()});
    QIcon::setThemeName("hicolor");
  }
  void TearDown() override {
    QIcon::setThemeSearchPaths(savedPaths_);
    QIcon::setThemeName(savedTheme_);
  }

  QTemporaryDir themes_;
  QStringList savedPaths_;
  QString savedTheme_;
};

TEST_F(ProgramIconTest, WithoutTheInstalledIconTheCompiledInOneServes) {
  const QIcon icon = lookUpProgramIcon();
  // The compiled-in icon offers six sizes, from 16 to 256 pixels square.
  EXPECT_EQ(icon.availableSizes(),
            (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
  const QImage image = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(image.pixelColor(32, 2).alpha(), 255);  // the badge
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);     // round: the corner is clear
}

TEST_F(ProgramIconTest, TheIconInstalledInTheThemeComesFirst) {
  // An installed icon of the program's name: blue, so that it shows.
  const QString dir = themes_.path() + "/hicolor";
  ASSERT_TRUE(QDir().mkpath(dir + "/48x48/apps"));
  QFile index(dir + "/index.theme");
  ASSERT_TRUE(index.open(QIODevice::WriteOnly));
  // A minimal index.theme that declares a single 48-pixel directory, enough for the theme lookup
  // to search it.
  index.write(
      "[Icon Theme]\nName=hicolor\nDirectories=48x48/apps\n\n"
      "[48x48/apps]\nSize=48\nContext=Applications\nType=Threshold\n");
  index.close();
  QImage blue(48, 48, QImage::Format_ARGB32);
  blue.fill(Qt::blue);
  // The file is named by applicationId(), the name the lookup asks the theme for.
  ASSERT_TRUE(blue.save(dir + "/48x48/apps/" + applicationId() + ".png"));

  const QIcon icon = lookUpProgramIcon();
  EXPECT_EQ(icon.pixmap(48, 48).toImage().pixelColor(24, 24), QColor(Qt::blue));
}

}  // namespace
}  // namespace rongfan::ui
