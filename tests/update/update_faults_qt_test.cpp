// The update against a service and a network that fail: the same faults
// through `rongfan-cli update` and through the update window, a command
// killed at varied moments, and updates racing other programs' write-backs.
// After every fault zhibiao.ini is the old file or the new one, byte for
// byte, and a failure is never reported as success.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/data_dir.h"
#include "core/data_file.h"
#include "core/embedded_files.h"
#include "shell/program.h"
#include "support/fake_browser.h"
#include "support/fault_server.h"
#include "support/recording_dialogs.h"
#include "trend/chart_widget.h"
#include "trend/main_zhishu_window.h"
#include "ui/signal_label.h"
#include "ui/vb_timer.h"
#include "update/main_gengxin_window.h"

extern char** environ;

namespace rongfan::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Delivery = test::FaultServer::Delivery;
using test::exportUntil;

const QString kDownloadFault = "下载历史数据是发生通讯失败";
// Date carried by the newest export in most rows; the assertion in the first test checks that
// `exportUntil(kNewDate)` ends its last weekly record with it.
const std::string kNewDate = "2026-7-31";

// Returns its own string copy of the embedded zhibiao.ini, which every test uses as the "old" file
// and compares with byte for byte.
std::string builtInFile() { return std::string(*core::embeddedFile("zhibiao.ini")); }

// The "<no file>" sentinel makes a missing or unreadable file differ from every real content,
// including an empty one.
std::string fileBytes(const std::string& path) {
  return core::readFile(path).value_or("<no file>");
}

// Own temporary files in a folder (what a killed writer leaves).
std::vector<std::string> leftovers(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    // Besides names `core::isOwnTemporaryName` accepts, any name containing "check" anywhere
    // counts as a leftover too.
    if (core::isOwnTemporaryName(name) || name.find("check") != std::string::npos) {
      names.push_back(name);
    }
  }
  return names;
}

// Wraps `s` in single quotes for /bin/sh; each embedded quote becomes `'\''` (close, escaped
// quote, reopen), so `a'b` turns into `'a'\''b'`.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Starts `command` under /bin/sh -c without waiting and returns the child's pid, or -1 when the
// spawn fails; the caller must reap it with waitpid. The const_cast only fits argv to the `char*
// const[]` parameter type.
pid_t spawnShell(const std::string& command) {
  pid_t pid = -1;
  const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
  if (::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    return -1;
  }
  return pid;
}

struct CliRun {
  // -1 when the command did not exit normally, for example when it was killed by a signal.
  int code = -1;
  std::string out;
};

// Runs synchronously through `std::system`, with stdout and stderr both sent to `cli.out` in
// `scratch`, which each run overwrites. The output is read back through `fileBytes`, so a run that
// never created the file yields "<no file>".
CliRun runCli(const std::string& args, const std::string& scratch) {
  const std::string out = scratch + "/cli.out";
  const int status =
      std::system((test::cliPath() + " " + args + " >" + quote(out) + " 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileBytes(out)};
}

std::string updateArgs(const std::string& dir, const test::FaultServer& server) {
  // The data folder is quoted for the shell; the host is inserted as it stands.
  return "--data-dir " + quote(dir) + " update --service-host " + server.host();
}

// The update window in a program of its own, with a stand-in main window
// whose Label8 records what it is sent.
struct WindowUnderTest {
  explicit WindowUnderTest(const std::string& host, const std::string& dataDir) {
    shell::Configuration config;
    config.DataDir = dataDir + "/";
    config.ServiceHost = host;
    shell::Services services;
    auto recorder = std::make_unique<test::RecordingDialogs>();
    // The raw pointer is taken before ownership moves into the Program, so it stays usable for as
    // long as `program` lives.
    dialogs = recorder.get();
    services.dialogs = std::move(recorder);
    services.browsers = [](QWidget* parent) {
      return new test::FakeBrowser(test::FakeBrowser::Pace::Automatic, parent);
    };
    program = std::make_unique<shell::Program>(config, std::move(services));
    program->registerWindow("main_zhishu", [this](shell::Program&) {
      auto* main = new QWidget;
      auto* label = new ui::SignalLabel(main);
      label->setObjectName("Label8");
      QObject::connect(label, &ui::SignalLabel::changed,
                       [this](const QString& text) { signalled |= text == "更新完成"; });
      return main;
    });
    program->registerWindowClass<main_gengxin>("main_gengxin");
    program->window("main_zhishu");
    window = program->windowAs<main_gengxin>("main_gengxin");
  }

  // Calls `Timer1_Timer` directly, so one tick runs synchronously and the test can read the
  // outcome as soon as this returns, instead of waiting for the timer.
  void firstShow() {
    window->show();
    window->Timer1_Timer();
  }

  std::unique_ptr<shell::Program> program;
  test::RecordingDialogs* dialogs = nullptr;
  main_gengxin* window = nullptr;
  bool signalled = false;
};

// Replaces the text between each " 5:" and the next " 6:", that is the fifth field of every
// record: "5:1980.1 6:" becomes "5:abc 6:". Each search resumes in the already edited string.
std::string everyClose(std::string bytes, const std::string& text) {
  for (std::size_t at = bytes.find(" 5:"); at != std::string::npos;
       at = bytes.find(" 5:", at + 1)) {
    bytes.replace(at + 3, bytes.find(" 6:", at) - at - 3, text);
  }
  return bytes;
}

std::string withRecordDate(std::string bytes, const std::string& key, const std::string& date) {
  // The 5 skips "\r\n" and "=1:", so `at` lands on the date's first character; for "z501" the date
  // runs from there up to the next space.
  const auto at = bytes.find("\r\n" + key + "=1:") + key.size() + 5;
  bytes.replace(at, bytes.find(' ', at) - at, date);
  return bytes;
}

// Each row is run twice, once through the command and once through the window, each in a fresh
// folder that starts with the old file.
TEST(UpdateFaults, EveryServiceFaultEndsInTheOldOrTheNewFile) {
  test::FaultServer server;
  const std::string old = builtInFile();
  const std::string sound = exportUntil(kNewDate);
  // Guards the rows below: they assume the sound export's newest weekly record carries `kNewDate`.
  ASSERT_NE(sound.find("\r\nz997=1:2026-7-31 "), std::string::npos);
  const std::string exportUrl = "http://" + server.host() + "/dapan/txt/zhibiao.htm";
  // Only the start of the command's line is compared, so this prefix stands for any message about
  // an unsound export.
  const std::string unsound = "failed: the export from " + exportUrl + " is not a sound";

  const struct {
    const char* fault;
    std::string date;  // of the newest-date answer
    std::string body;
    Delivery delivery;
    bool updated;
    std::string cliLine;  // the start of the command's line
    QStringList messages;
    QString caption;
  } rows[] = {
      {"sound export",
       kNewDate,
       sound,
       Delivery::Whole,
       true,
       "updated 2012-12-4 -> 2026-7-31\n",
       {},
       "目前是最新数据"},
      {"slow trickle",
       kNewDate,
       sound,
       Delivery::Trickle,
       true,
       "updated 2012-12-4 -> 2026-7-31\n",
       {},
       "目前是最新数据"},
      {"cut at a given byte",
       kNewDate,
       sound.substr(0, sound.size() / 2),
       Delivery::Whole,
       false,
       unsound,
       {kDownloadFault},
       "通讯失败"},
      {"cut inside the last record",
       kNewDate,
       sound.substr(0, sound.rfind("z997=")) + "z997=1:2026-7-31 2:",
       Delivery::Whole,
       false,
       unsound,
       {kDownloadFault},
       "通讯失败"},
      {"garbage numbers",
       kNewDate,
       everyClose(sound, "abc"),
       Delivery::Whole,
       false,
       unsound,
       {kDownloadFault},
       "通讯失败"},
      {"dates out of order",
       kNewDate,
       withRecordDate(sound, "z501", "2010-1-4"),
       Delivery::Whole,
       false,
       unsound,
       {kDownloadFault},
       "通讯失败"},
      {"riqi other than the date answer",
       "2026-8-7",
       sound,
       Delivery::Whole,
       false,
       unsound,
       {kDownloadFault},
       "通讯失败"},
      {"connection dropped mid-body",
       kNewDate,
       sound,
       Delivery::Dropped,
       false,
       "failed: no answer from " + exportUrl,
       {kDownloadFault},
       "通讯失败"},
  };
  // Both settings apply to every row, but they only matter for the Dropped row (connection cut a
  // third of the way in) and the Trickle row (16384-byte pieces).
  server.dropAt = sound.size() / 3;
  server.trickleBytes = 16384;

  for (const auto& r : rows) {
    SCOPED_TRACE(r.fault);
    server.serve(r.date, r.body, r.delivery);
    // Only a row expecting an update may change the file, and then only to the served body
    // exactly.
    const std::string& after = r.updated ? r.body : old;

    QTemporaryDir cliDir;
    const std::string cliFile = cliDir.path().toStdString() + "/zhibiao.ini";
    ASSERT_TRUE(core::writeFileAtomically(cliFile, old));
    const CliRun cli =
        runCli(updateArgs(cliDir.path().toStdString(), server), cliDir.path().toStdString());
    // The command exits with 0 after an update and with 1 after any failure here.
    EXPECT_EQ(cli.code, r.updated ? 0 : 1);
    EXPECT_EQ(cli.out.rfind(r.cliLine, 0), 0u) << cli.out;
    // Exactly one newline: the command prints one line and nothing more.
    EXPECT_EQ(std::count(cli.out.begin(), cli.out.end(), '\n'), 1) << cli.out;
    // EXPECT_TRUE on `==` keeps a mismatch from printing both whole files.
    EXPECT_TRUE(fileBytes(cliFile) == after);

    QTemporaryDir windowDir;
    const std::string windowFile = windowDir.path().toStdString() + "/zhibiao.ini";
    ASSERT_TRUE(core::writeFileAtomically(windowFile, old));
    WindowUnderTest w(server.host(), windowDir.path().toStdString());
    w.firstShow();
    // Sound rows expect no message box at all, failing rows exactly one download fault message.
    EXPECT_EQ(w.dialogs->messages(), r.messages);
    EXPECT_EQ(w.window->Command2->text(), r.caption);
    EXPECT_EQ(w.signalled, r.updated);
    EXPECT_TRUE(fileBytes(windowFile) == after);
  }
}

// The update window and `rongfan-cli update` name a data file they cannot
// read or write, and leave it as it is: a FIFO is never opened for reading
// nor replaced, a file without write permission is not updated.
TEST(UpdateFaults, TheUpdateNamesALocalFileItCannotReadOrWrite) {
  // Every row is served a sound export, so a failure can only come from the local file.
  test::FaultServer server;
  server.serve(kNewDate, exportUntil(kNewDate));
  const struct {
    const char* what;
    std::function<void(const std::string& file)> make;
    QString message;  // PATH stands for the file
    std::string cliMessage;
    int downloads;
  } rows[] = {
      {"FIFO", [](const std::string& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
       "无法读取数据文件 PATH：不是普通文件", "cannot read PATH: not a regular file", 0},
      {"read-only file",
       [](const std::string& file) {
         ASSERT_TRUE(core::writeFileAtomically(file, builtInFile()));
         // Leaves read permission for everyone and write permission for no one.
         fs::permissions(file,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
       },
       "无法写入数据文件 PATH：文件为只读",
       "cannot write PATH: read-only file (no write permission)", 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/zhibiao.ini";
    r.make(file);
    // The server is shared by all rows and by both runs, so only the difference in its count
    // belongs to this window.
    const int before = server.exportDownloads();
    WindowUnderTest w(server.host(), dir.path().toStdString());
    w.firstShow();
    EXPECT_EQ(w.dialogs->messages(),
              QStringList{QString(r.message).replace("PATH", QString::fromStdString(file))});
    EXPECT_EQ(w.window->Command2->text(), "更新失败");
    EXPECT_EQ(server.exportDownloads() - before, r.downloads);
    EXPECT_FALSE(w.signalled);
    // The row without downloads is the FIFO one; it must still be a FIFO, so it was not replaced
    // by a regular file.
    if (r.downloads == 0) {
      EXPECT_TRUE(fs::is_fifo(file));
    } else {
      EXPECT_TRUE(fileBytes(file) == builtInFile());
    }

    QTemporaryDir cliDir;
    const std::string cliFile = cliDir.path().toStdString() + "/zhibiao.ini";
    r.make(cliFile);
    const CliRun cli =
        runCli(updateArgs(cliDir.path().toStdString(), server), dir.path().toStdString());
    EXPECT_EQ(cli.code, 1);
    std::string expected = r.cliMessage;
    // Replaces the first PATH in the expected text with the command's own file.
    expected.replace(expected.find("PATH"), 4, cliFile);
    EXPECT_NE(cli.out.find(expected), std::string::npos) << cli.out;
    if (r.downloads == 0) {
      EXPECT_TRUE(fs::is_fifo(cliFile));
    } else {
      EXPECT_TRUE(fileBytes(cliFile) == builtInFile());
    }
  }
}

// Killed at moments spread over the transfer and, once the last byte is
// out, over the check and the replacement: the file is always whole, and
// the next update clears what the killed one left.
TEST(UpdateFaults, AKilledUpdateLeavesAWholeFileAndNoLeftoversAfterTheNext) {
  test::FaultServer server;
  const std::string old = builtInFile();
  const std::string sound = exportUntil(kNewDate);
  // Pieces of about an eighth of the export plus one byte send it in at most eight pieces, so with
  // 4 ms gaps the transfer lasts about 28 ms.
  server.trickleBytes = sound.size() / 8 + 1;
  server.trickleGap = 4ms;
  QTemporaryDir scratch;
  const std::string dir = scratch.path().toStdString() + "/data";
  const std::string file = dir + "/zhibiao.ini";
  int killedWithLeftovers = 0;

  constexpr int kTrials = 14;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // Each trial starts from an empty folder; `writeFileAtomically` has to recreate it here.
    fs::remove_all(dir);
    ASSERT_TRUE(core::writeFileAtomically(file, old));
    server.serve(kNewDate, sound, Delivery::Trickle);

    const pid_t pid =
        spawnShell("exec " + test::cliPath() + " " + updateArgs(dir, server) + " >/dev/null 2>&1");
    ASSERT_GT(pid, 0);
    // Trials 0–3 kill after 0, 8, 16 and 24 ms, while pieces are still coming. Trials 4–13 first
    // wait (for at most 5 s) until the whole export has been sent, then kill after 0 to 3600 µs in
    // steps of 400 µs.
    if (trial < 4) {
      std::this_thread::sleep_for(std::chrono::milliseconds(8 * trial));  // inside the transfer
    } else {
      const auto deadline = std::chrono::steady_clock::now() + 5s;
      while (!server.exportSent() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100us);
      }
      std::this_thread::sleep_for(std::chrono::microseconds(400 * (trial - 4)));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    const std::string now = fileBytes(file);
    EXPECT_TRUE(now == old || now == sound) << now.size() << " bytes";
    // Only counted for the report at the end; leaving files behind on a kill is allowed.
    if (!leftovers(dir).empty()) ++killedWithLeftovers;

    // The next update, from a fresh service answer.
    server.serve(kNewDate, sound, Delivery::Whole);
    const CliRun next = runCli(updateArgs(dir, server), scratch.path().toStdString());
    EXPECT_EQ(next.code, 0) << next.out;
    EXPECT_EQ(fileBytes(file), sound);
    // Leftovers are required to be cleared only when the killed run left the old file, so that the
    // next run had a real replacement to install.
    if (now == old) {
      EXPECT_EQ(leftovers(dir), std::vector<std::string>{});
    }
  }
  std::cout << "[          ] " << killedWithLeftovers << " of " << kTrials
            << " kills left temporary files behind\n";
}

// Other programs write back empty keys (each from the file as it read it)
// while the update installs the new export: the update is never lost.
// The file without the lines of keys written back empty ("kW_I=", "z997=").
std::string withoutEmptyKeys(const std::string& bytes) {
  // A line counts as an empty key only if the whole line is a name followed by "=": "z997=" is
  // dropped, "z997=1:2026-7-31 …" is kept. Kept lines keep their "\r\n", and a last line without
  // one is handled by the `min`.
  static const std::regex key("[A-Za-z0-9_]+=");
  std::string out;
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", pos), bytes.size());
    const std::string line = bytes.substr(pos, end - pos);
    if (!std::regex_match(line, key))
      out += bytes.substr(pos, std::min(end + 2, bytes.size()) - pos);
    // Steps past the terminator; after the last line this passes the end and stops the loop.
    pos = end + 2;
  }
  return out;
}

TEST(UpdateFaults, ConcurrentWriteBacksNeverUndoAnUpdate) {
  test::FaultServer server;
  // The two exports alternate, one week apart, so every trial has to replace the file left by the
  // one before; an older service date also counts as a change.
  const std::string exports[] = {exportUntil(kNewDate), exportUntil("2026-7-24")};
  const std::string dates[] = {kNewDate, "2026-7-24"};
  QTemporaryDir scratch;
  const std::string dir = scratch.path().toStdString();
  const std::string file = dir + "/zhibiao.ini";
  ASSERT_TRUE(core::writeFileAtomically(file, builtInFile()));

  constexpr int kTrials = 10;
  constexpr int kWriters = 3;
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::string& expected = exports[trial % 2];
    server.serve(dates[trial % 2], expected);

    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
      // Three shells each run six `ini get` commands for keys k<w>_<i>, which no export contains,
      // while the update runs.
      writers.push_back(spawnShell("for i in 1 2 3 4 5 6; do " + test::cliPath() + " --data-dir " +
                                   quote(dir) + " ini get yue k" + std::to_string(w) +
                                   "_$i >/dev/null 2>&1; done"));
      ASSERT_GT(writers.back(), 0);
    }
    // Runs in the foreground while the writers race it; its `cli.out` lands in the data folder
    // itself.
    const CliRun update = runCli(updateArgs(dir, server), dir);
    for (const pid_t pid : writers) ::waitpid(pid, nullptr, 0);

    EXPECT_EQ(update.out.rfind("updated ", 0), 0u) << update.out;
    // What the update installed, with the keys written back after it.
    EXPECT_TRUE(withoutEmptyKeys(fileBytes(file)) == expected);
  }
}

// A damaged zhibiao.ini whose date equals the service's: the repair
// downloads whatever the dates say, is tried once, and a file that is still
// damaged gives one question (the built-in copy?) before the main window
// shows what it can. No endless chain of boxes.
TEST(UpdateFaults, ARepairIsTriedOnceAndTheMainWindowAppears) {
  test::FaultServer server;
  const std::string sound = exportUntil(kNewDate);
  // Removes the key's line, from its leading "\r\n" up to the next line break, leaving the other
  // lines untouched.
  const auto without = [&](const std::string& key) {
    std::string bytes = sound;
    const auto at = bytes.find("\r\n" + key + "=");
    bytes.erase(at, bytes.find("\r\n", at + 2) - at);
    return bytes;
  };
  const std::string noNewestWeek = without("z997");
  const std::string noWeekRange = without("zn");
  const QString repairMessage = "本地缓存数据错误,现在开始修复数据吗？";

  const struct {
    const char* what;
    std::string file;
    std::string served;
    std::optional<bool> restore;  // the answer to the question, when one comes
    QStringList messages;
    std::string fileAfter;
    QString weekDate;  // shown afterwards
    bool weeksDrawn;
  } rows[] = {
      {"newest week missing, sound export",
       noNewestWeek,
       sound,
       std::nullopt,
       {repairMessage},
       sound,
       "2026-7-31",
       true},
      {"newest week missing, the export too: keep it",
       noNewestWeek,
       noNewestWeek,
       false,
       {repairMessage, kDownloadFault},
       noNewestWeek,
       "2026-7-24",
       true},
      {"week range missing, the export too: months only",
       noWeekRange,
       noWeekRange,
       false,
       {repairMessage, kDownloadFault},
       noWeekRange,
       "",
       false},
      {"newest week missing, the export too: built-in copy",
       noNewestWeek,
       noNewestWeek,
       true,
       {repairMessage, kDownloadFault},
       builtInFile(),
       "2012-12-4",
       true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    server.serve(kNewDate, r.served);
    QTemporaryDir dir;
    const std::string data = dir.path().toStdString();
    ASSERT_TRUE(core::writeFileAtomically(data + "/zhibiao.ini", r.file));

    shell::Configuration config;
    config.DataDir = data + "/";
    config.ServiceHost = server.host();
    shell::Services services;
    auto recorder = std::make_unique<test::RecordingDialogs>();
    test::RecordingDialogs* dialogs = recorder.get();
    // The recorded answer is given to the one restore question; rows without it expect no
    // question.
    if (r.restore) dialogs->answers = {*r.restore};
    // Throws once more than eight boxes have been shown, so a chain of boxes fails the test
    // instead of running until the stack is exhausted.
    dialogs->onShow = [dialogs](const test::RecordingDialogs::Box&) {
      // An endless chain would only end with the stack.
      if (dialogs->boxes.size() > 8) throw std::runtime_error("endless chain of message boxes");
    };
    services.dialogs = std::move(recorder);
    services.browsers = [](QWidget* parent) {
      return new test::FakeBrowser(test::FakeBrowser::Pace::Automatic, parent);
    };
    shell::Program program(config, std::move(services));
    program.registerWindowClass<trend::main_zhishu>("main_zhishu");
    program.registerWindowClass<main_gengxin>("main_gengxin");
    program.registerWindow("tray", [](shell::Program&) -> QWidget* {
      auto* tray = new QWidget;
      (new QLineEdit(tray))->setObjectName("Text_form");
      return tray;
    });
    auto* main = program.windowAs<trend::main_zhishu>("main_zhishu");

    // Runs the main window's load directly, including the repair it starts.
    main->Form_Load();
    // Only what the load started: no timer of either window runs on.
    main->Timer3->setEnabled(false);
    program.windowAs<main_gengxin>("main_gengxin")->Timer1->setEnabled(false);
    // Delivers the events that are already queued, now that no timer can add more.
    QCoreApplication::processEvents();

    EXPECT_EQ(dialogs->messages(), r.messages);
    EXPECT_EQ(dialogs->questions().size(), r.restore ? 1 : 0);
    // Reading what is missing leaves empty keys behind, as it always does.
    EXPECT_TRUE(withoutEmptyKeys(fileBytes(data + "/zhibiao.ini")) == r.fileAfter);
    if (r.restore == true) {
      // Choosing the built-in copy keeps the damaged file as zhibiao.ini.bak.
      EXPECT_TRUE(withoutEmptyKeys(fileBytes(data + "/zhibiao.ini.bak")) == r.file);
    }
    // The weekly date shown afterwards; it stays empty when the file has no week range.
    EXPECT_EQ(main->Text2->text(), r.weekDate);
    EXPECT_TRUE(main->Frame4->hasChart());
    EXPECT_EQ(main->Frame1->hasChart(), r.weeksDrawn);
  }
}

}  // namespace
}  // namespace rongfan::update
