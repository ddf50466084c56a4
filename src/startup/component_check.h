// The start-up check's component tests and the component "registration".
//
// The transfer and status-bar components are always linked into the program,
// so the tests find out only whether the component factory can make them.
// Registration keeps the original's shape: the two component files (here
// short description texts from the program's resources) are written into the
// component folder, and a command that records them is started without
// waiting.
#pragma once

#include <string>

class QObject;
class QWidget;

namespace rongfan::platform {
class ComponentFactory;
}

namespace rongfan::startup {

// File names of the components, as they are written and looked for.
inline constexpr const char* kTransferFile = "MSINET.OCX";
inline constexpr const char* kCommonControlsFile = "COMCTL32.OCX";
// The record the registration command keeps in the component folder: one
// registered file name a line.
inline constexpr const char* kRegistrationList = "registered.txt";
// The run-time control names the tests use.
inline constexpr const char* kTransferChildName = "Inet_tmp";
inline constexpr const char* kStatusBarChildName = "StatusBar";

// What one transfer test found. `created` says only whether the object could
// be made; the request that follows may still fail.
struct TransferProbe {
  bool created = false;
  bool answered = false;
  std::string answer;  // the first 30 characters of the body, when answered
  int errorNumber = 0;
  std::string errorDescription;  // when not answered
};

// Test 1: a stand-alone transfer object fetching `url` with a 1-second
// time-out; the object is released before returning.
TransferProbe probeTransfer(platform::ComponentFactory& factory, const std::string& url);

// Test 2: the same with a run-time control "Inet_tmp" of `window`, removed
// again before returning.
TransferProbe probeTransferChild(platform::ComponentFactory& factory, QObject* window,
                                 const std::string& url);

// Test 3: whether a status bar "StatusBar" can be added to `window`; it is
// removed again at once. Errors count as "no".
bool probeStatusBar(platform::ComponentFactory& factory, QWidget* window);

// Where registration writes the component files: a "components" folder of the
// user's data area on a 64-bit system (the original used the system's 32-bit
// component folder there), the data folder otherwise. With a trailing
// separator.
std::string componentFolder(const std::string& dataDir, bool is64Bit);

// Whether both component files are in `folder`.
bool componentFilesPresent(const std::string& folder);

// Writes both component files into `folder` (created when missing), each
// byte for byte from the resources. False when one could not be written;
// `error` then names it and why.
bool writeComponentFiles(const std::string& folder, std::string& error);

// Starts the registration command in `folder` and returns without waiting
// for it. Registering adds each component file that is present in the folder
// to registered.txt (once); unregistering takes both names out of it and
// leaves the files. False when the command could not be started.
bool startRegistration(const std::string& folder, bool unregister);

}  // namespace rongfan::startup
