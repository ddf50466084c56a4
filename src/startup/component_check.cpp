#include "startup/component_check.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <exception>
#include <memory>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/numbers.h"
#include "platform/component_factory.h"
#include "platform/http_transfer.h"

namespace rongfan::startup {

namespace {

constexpr int kProbeTimeoutSeconds = 1;
constexpr std::size_t kAnswerChars = 30;
// The runtime's number for an object that lacks the property or method asked
// of it: here, a factory that made something other than a transfer.
constexpr int kNotSupported = 438;

struct ComponentFile {
  const char* name;      // as written and looked for
  const char* resource;  // embedded file it is written from
};

constexpr ComponentFile kComponentFiles[] = {
    {kTransferFile, "MSINET.OCX.txt"},
    {kCommonControlsFile, "COMCTL32.OCX.txt"},
};

// Fetches `url` through `object`, which has been made already.
void fetch(QObject* object, const std::string& url, TransferProbe& probe) {
  auto* inet = qobject_cast<platform::HttpTransfer*>(object);
  if (inet == nullptr) {
    probe.errorNumber = kNotSupported;
    probe.errorDescription = "对象不支持此属性或方法";
    return;
  }
  inet->setProtocol(platform::HttpTransfer::kProtocolHttp);
  inet->setRequestTimeout(kProbeTimeoutSeconds);
  probe.answer = core::leftChars(inet->openUrl(url), kAnswerChars);
  probe.answered = true;
}

// Runs `step`, turning whatever it raises into the probe's error.
template <class Step>
void guarded(TransferProbe& probe, Step step) {
  try {
    step();
  } catch (const platform::ComponentError& e) {
    probe.errorNumber = e.number;
    probe.errorDescription = e.description;
  } catch (const platform::HttpError& e) {
    probe.errorNumber = e.number;
    probe.errorDescription = e.description;
  } catch (const std::exception& e) {
    probe.errorNumber = 0;
    probe.errorDescription = e.what();
  }
}

QString folderPath(const std::string& folder) { return QString::fromStdString(folder); }

}  // namespace

TransferProbe probeTransfer(platform::ComponentFactory& factory, const std::string& url) {
  TransferProbe probe;
  std::unique_ptr<QObject> inet;
  guarded(probe, [&] {
    inet = factory.create(platform::kTransferClass);
    probe.created = inet != nullptr;
    fetch(inet.get(), url, probe);
  });
  return probe;
}

TransferProbe probeTransferChild(platform::ComponentFactory& factory, QObject* window,
                                 const std::string& url) {
  TransferProbe probe;
  QObject* inet = nullptr;
  guarded(probe, [&] {
    inet = factory.createChild(platform::kTransferClass, window, kTransferChildName);
    probe.created = inet != nullptr;
    fetch(inet, url, probe);
  });
  delete inet;
  return probe;
}

bool probeStatusBar(platform::ComponentFactory& factory, QWidget* window) {
  QObject* bar = nullptr;
  try {
    bar = factory.createChild(platform::kOldStatusBarClass, window, kStatusBarChildName);
  } catch (const std::exception&) {
    return false;
  }
  const bool created = bar != nullptr;
  delete bar;
  return created;
}

std::string componentFolder(const std::string& dataDir, bool is64Bit) {
  if (!is64Bit) return dataDir;
  const QString area = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  // No user data area known: keep the files beside the data rather than in
  // the working directory.
  if (area.isEmpty()) return core::withTrailingSeparator(dataDir + "components");
  return core::withTrailingSeparator(QDir(area).filePath("components").toStdString());
}

bool componentFilesPresent(const std::string& folder) {
  for (const ComponentFile& file : kComponentFiles) {
    if (!QFileInfo(folderPath(folder + file.name)).isFile()) return false;
  }
  return true;
}

bool writeComponentFiles(const std::string& folder, std::string& error) {
  for (const ComponentFile& file : kComponentFiles) {
    const std::string path = folder + file.name;
    const auto bytes = core::embeddedFile(file.resource);
    if (!bytes) {
      error = path + "：程序资源中没有" + file.resource;
      return false;
    }
    if (!core::writeFileAtomically(path, *bytes)) {
      error = path + "：无法写入";
      return false;
    }
  }
  return true;
}

bool startRegistration(const std::string& folder, bool unregister) {
  // regsvr32 stands here as a record of the registered files in the folder.
  // Both components go to one command, since both change the same list.
  static const QString registerScript = QStringLiteral(
      "for c do\n"
      "  [ -f \"$c\" ] || continue\n"
      "  grep -qxF -- \"$c\" registered.txt 2>/dev/null || printf '%s\\n' \"$c\" >> "
      "registered.txt\n"
      "done\n");
  static const QString unregisterScript = QStringLiteral(
      "[ -f registered.txt ] || exit 0\n"
      "t=registered.txt.$$\n"
      "cp registered.txt \"$t\" || exit 1\n"
      "for c do\n"
      "  grep -vxF -- \"$c\" \"$t\" > \"$t.n\"\n"
      "  mv \"$t.n\" \"$t\"\n"
      "done\n"
      "mv \"$t\" registered.txt\n");
  const QString dir = folderPath(folder);
  if (!QFileInfo(dir).isDir()) return false;
  const QStringList arguments{QStringLiteral("-c"), unregister ? unregisterScript : registerScript,
                              QStringLiteral("rongfan-register"),
                              QString::fromLatin1(kTransferFile),
                              QString::fromLatin1(kCommonControlsFile)};
  return QProcess::startDetached(QStringLiteral("sh"), arguments, dir);
}

}  // namespace rongfan::startup
