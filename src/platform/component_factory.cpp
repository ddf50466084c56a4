/*
 * Maps class names to the Qt objects made for them: kindOf matches a name without regard to letter
 * case or throws ComponentError, and both create and createChild call it first, so an unknown
 * class fails before any other check.
 */
#include "platform/component_factory.h"

#include <QStatusBar>
#include <QWidget>

#include "platform/http_transfer.h"

namespace rongfan::platform {

namespace {

using namespace component_errors;

enum class Kind { Transfer, StatusBar };

Kind kindOf(const std::string& className) {
  const QString name = QString::fromStdString(className);
  auto is = [&](const char* known) {
    return name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0;
  };
  if (is(kTransferClass)) return Kind::Transfer;
  if (is(kStatusBarClass) || is(kOldStatusBarClass)) return Kind::StatusBar;
  throw ComponentError(kCannotCreate, "无法创建部件“" + className + "”");
}

}  // namespace

std::unique_ptr<QObject> ProductionComponentFactory::create(const std::string& className) {
  switch (kindOf(className)) {
    case Kind::Transfer:
      return std::make_unique<HttpTransfer>();
    case Kind::StatusBar:
      return std::make_unique<QStatusBar>();
  }
  // kindOf throws for any other name, so this return is never reached.
  return nullptr;
}

QObject* ProductionComponentFactory::createChild(const std::string& className, QObject* parent,
                                                 const std::string& name) {
  const Kind kind = kindOf(className);
  if (parent == nullptr) throw ComponentError(kInvalidArgument, "控件“" + name + "”没有父窗口");
  const QString objectName = QString::fromStdString(name);
  // Only direct children are searched, so the same name deeper in the tree does not count as in
  // use.
  if (parent->findChild<QObject*>(objectName, Qt::FindDirectChildrenOnly) != nullptr) {
    throw ComponentError(kNameInUse, "已有名为“" + name + "”的控件");
  }
  switch (kind) {
    case Kind::Transfer:
      return new HttpTransfer(parent, objectName);
    case Kind::StatusBar: {
      // A QStatusBar is a widget and needs a widget parent; a plain QObject parent is refused.
      auto* window = qobject_cast<QWidget*>(parent);
      if (window == nullptr) {
        throw ComponentError(kInvalidArgument, "控件“" + name + "”需要一个窗口作为父对象");
      }
      auto* bar = new QStatusBar(window);
      bar->setObjectName(objectName);
      return bar;
    }
  }
  return nullptr;
}

}  // namespace rongfan::platform
