/*
 * Checks the production component factory, which turns class-name strings into Qt objects: the
 * network control name gives an HttpTransfer, and both status-bar names give a QStatusBar.
 * create() returns an object with no parent, matching the class name regardless of case.
 * createChild() hands the object to a parent under an object name that the parent can find.
 * Refusals are thrown as ComponentError, and the tests compare its number with the
 * component_errors constants.
 */
#include "platform/component_factory.h"

#include <gtest/gtest.h>

#include <QStatusBar>
#include <QWidget>
#include <functional>
#include <string>

#include "platform/http_transfer.h"

namespace rongfan::platform {
namespace {

using namespace component_errors;

// Returns the ComponentError number the action throws, or -1 if it returns normally; it also
// checks that what() repeats a description that is not empty.
int errorNumberOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const ComponentError& error) {
    EXPECT_EQ(std::string(error.what()), error.description);
    EXPECT_FALSE(error.description.empty());
    return error.number;
  }
  return -1;
}

TEST(ComponentFactoryTest, CreatesStandAloneComponentsByClassName) {
  ProductionComponentFactory factory;
  auto transfer = factory.create("InetCtls.Inet");
  ASSERT_NE(qobject_cast<HttpTransfer*>(transfer.get()), nullptr);
  EXPECT_EQ(transfer->parent(), nullptr);
  // The lower-case spelling still resolves to the same component.
  EXPECT_NE(qobject_cast<HttpTransfer*>(factory.create("inetctls.inet").get()), nullptr);
  for (const char* name : {kStatusBarClass, kOldStatusBarClass}) {
    EXPECT_NE(qobject_cast<QStatusBar*>(factory.create(name).get()), nullptr) << name;
  }
}

TEST(ComponentFactoryTest, CreatesNamedChildrenTheParentFindsAndOwns) {
  ProductionComponentFactory factory;
  QWidget window;
  QObject* inet = factory.createChild("InetCtls.Inet", &window, "Inet_tmp");
  ASSERT_NE(qobject_cast<HttpTransfer*>(inet), nullptr);
  // The object name given to createChild is what findChild looks up.
  EXPECT_EQ(window.findChild<HttpTransfer*>("Inet_tmp"), inet);
  QObject* bar = factory.createChild(kOldStatusBarClass, &window, "StatusBar");
  ASSERT_NE(qobject_cast<QStatusBar*>(bar), nullptr);
  EXPECT_EQ(window.findChild<QStatusBar*>("StatusBar"), bar);

  // The name is taken until the control is removed.
  EXPECT_EQ(errorNumberOf([&] { factory.createChild("InetCtls.Inet", &window, "Inet_tmp"); }),
            kNameInUse);
  // Deleting the child removes it from the window's children, which frees the name for the next
  // createChild.
  delete inet;
  EXPECT_EQ(window.findChild<QObject*>("Inet_tmp"), nullptr);
  EXPECT_NE(factory.createChild("InetCtls.Inet", &window, "Inet_tmp"), nullptr);
}

TEST(ComponentFactoryTest, RefusalsRaiseComponentErrors) {
  ProductionComponentFactory factory;
  QWidget window;
  QObject notAWindow;
  struct Case {
    const char* what;
    std::function<void()> action;
    int number;
  };
  const Case cases[] = {
      {"unknown stand-alone", [&] { factory.create("InetCtls.Inet2"); }, kCannotCreate},
      {"empty class", [&] { factory.create(""); }, kCannotCreate},
      {"unknown child", [&] { factory.createChild("Shell.Explorer", &window, "x"); },
       kCannotCreate},
      {"no parent", [&] { factory.createChild("InetCtls.Inet", nullptr, "x"); }, kInvalidArgument},
      {"status bar outside a window",
       [&] { factory.createChild(kStatusBarClass, &notAWindow, "StatusBar"); }, kInvalidArgument},
  };
  for (const auto& c : cases) EXPECT_EQ(errorNumberOf(c.action), c.number) << c.what;
  // No refusal leaves a half-made child behind in either parent.
  EXPECT_TRUE(window.children().isEmpty());
  EXPECT_TRUE(notAWindow.children().isEmpty());
}

}  // namespace
}  // namespace rongfan::platform
