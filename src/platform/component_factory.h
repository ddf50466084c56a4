#pragma once

#include <QObject>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace rongfan::platform {

// A component that could not be created (or added as a child).
struct ComponentError : std::runtime_error {
  ComponentError(int errorNumber, std::string text)
      : std::runtime_error(text), number(errorNumber), description(std::move(text)) {}
  int number;
  std::string description;
};

// Error numbers, after those of the runtime the start-up check was written
// against.
namespace component_errors {
inline constexpr int kInvalidArgument = 5;  // no parent, or one that cannot hold the control
inline constexpr int kCannotCreate = 429;   // unknown class
inline constexpr int kNameInUse = 727;      // the parent already has a child of that name
}  // namespace component_errors

// Class names the program asks for. Class names match without regard to
// letter case, as the original registry lookup did.
inline constexpr const char* kTransferClass = "InetCtls.Inet";            // HttpTransfer
inline constexpr const char* kStatusBarClass = "MSComctlLib.SBarCtrl.2";  // QStatusBar
inline constexpr const char* kOldStatusBarClass = "COMCTL.SBarCtrl.1";    // QStatusBar too

// Creates the platform components by class name. The start-up check uses it
// to find out whether the components can be created; tests inject a factory
// that refuses.
class ComponentFactory {
 public:
  virtual ~ComponentFactory() = default;

  // A stand-alone object owned by the caller.
  virtual std::unique_ptr<QObject> create(const std::string& className) = 0;

  // A run-time control: a child of `parent` (which owns it) with the object
  // name `name`, found again with parent->findChild<QObject*>(name). The
  // caller removes it by deleting it.
  virtual QObject* createChild(const std::string& className, QObject* parent,
                               const std::string& name) = 0;
};

// Makes the real objects. Status bars need a widget parent when made as
// children.
class ProductionComponentFactory : public ComponentFactory {
 public:
  std::unique_ptr<QObject> create(const std::string& className) override;
  QObject* createChild(const std::string& className, QObject* parent,
                       const std::string& name) override;
};

}  // namespace rongfan::platform
