/*
 * Tests for three interface helpers: the twips-to-pixel conversion, SignalLabel's change signal,
 * and PlaceholderEdit's switch between its placeholder and the user's text as focus comes and
 * goes. The PlaceholderEdit tests use a real shown window, so focus events arrive as they would
 * for a user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/twips.h"
#include "ui/wait.h"

namespace rongfan::ui {
namespace {

TEST(Twips, RoundsToTheNearestPixel) {
  const struct {
    int twips;
    int pixels;
  } cases[] = {{0, 0}, {7, 0}, {8, 1}, {15, 1}, {22, 1}, {23, 2}, {6045, 403}, {-8, -1}, {-7, 0}};
  for (const auto& c : cases) EXPECT_EQ(twips(c.twips), c.pixels) << c.twips;
  // Each argument goes through the same rounding: 150 and 300 give the corner (10, 20), 3500/15 ≈
  // 233.3 gives the width 233, and 900 gives the height 60.
  EXPECT_EQ(twipsRect(150, 300, 3500, 900), QRect(10, 20, 233, 60));
}

TEST(SignalLabel, EmitsOnlyWhenTheTextChanges) {
  SignalLabel label;
  QStringList seen;
  // Every emitted text is recorded in order, so the list shows how many times the signal fired and
  // with what.
  QObject::connect(&label, &SignalLabel::changed, [&](const QString& text) { seen << text; });

  label.setText("更新完成");
  label.setText("更新完成");  // unchanged: no event
  // A writer that must fire for the same value empties the label first.
  label.setText("");
  label.setText("更新完成");

  // Three entries, not four: the second identical setText fired nothing.
  EXPECT_EQ(seen, QStringList({"更新完成", "", "更新完成"}));
  EXPECT_EQ(label.text(), "更新完成");
}

// Two boxes in a shown window, so the focus really moves between them.
class PlaceholderEditTest : public ::testing::Test {
 protected:
  // Focus only moves inside an active window, so SetUp waits, for at most 900 ms, until the window
  // is active.
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    phone = new PlaceholderEdit("请在此处输入手机号");
    password = new PlaceholderEdit("请在此处输入密码");
    password->setPasswordMode(true);
    layout->addWidget(phone);
    layout->addWidget(password);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(waitUntil([this] { return window.isActiveWindow(); }, nullptr, 900));
  }

  // Focus arrives through queued events, so the helper waits until the box really holds it before
  // the test goes on.
  void focus(QWidget* box) {
    box->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([box] { return box->hasFocus(); }, nullptr, 900));
  }

  QWidget window;
  PlaceholderEdit* phone = nullptr;
  PlaceholderEdit* password = nullptr;
};

TEST_F(PlaceholderEditTest, PlaceholderClearsOnFocusAndReturnsWhenLeftEmpty) {
  // Showing the window gave the first box the focus.
  ASSERT_TRUE(phone->hasFocus());
  EXPECT_EQ(phone->text(), "");
  EXPECT_TRUE(password->holdsPlaceholder());
  EXPECT_FALSE(password->hasUserText());

  focus(password);
  EXPECT_EQ(phone->text(), "请在此处输入手机号");
  EXPECT_EQ(password->text(), "");
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);

  focus(phone);
  // insert() stands in for typing, so the box now holds user text rather than its placeholder.
  phone->insert("13800000000");
  focus(password);
  EXPECT_EQ(phone->text(), "13800000000");
  EXPECT_TRUE(phone->hasUserText());

  focus(phone);  // user text stays on focus
  EXPECT_EQ(phone->text(), "13800000000");
}

TEST_F(PlaceholderEditTest, ContextMenuFocusLossKeepsTheBoxEmpty) {
  focus(phone);
  // The event is sent straight to the box with the popup reason, as when a context menu opens over
  // it; the emptied box is not refilled with its placeholder.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(phone, &popup);
  EXPECT_EQ(phone->text(), "");
}

}  // namespace
}  // namespace rongfan::ui
