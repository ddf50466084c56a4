// The command line against a data folder that fights back: permissions,
// links, FIFOs, a file too large, a full and a read-only file system. As
// root the commands run as the user "nobody" (root may read and write
// everything), and the file-system rows mount a small tmpfs; without root
// those rows are skipped with a message. On Windows the rows whose fault the
// system has no form of are skipped with the reason.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/system_text.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The uid and gid given to chown and setpriv when the tests run as root.
constexpr unsigned kNobody = 65534;

// Wraps the text in single quotes and turns each quote inside into '\'', so a'b becomes 'a'\''b'
// and reaches the shell as one word.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

#ifdef _WIN32
bool isRoot() { return false; }
#else
bool isRoot() { return ::geteuid() == 0; }
#endif

// The built-in zhibiao.ini, used both as a valid file to start from and as what a first-start
// release writes.
std::string builtIn() { return std::string(*rongfan::core::embeddedFile("zhibiao.ini")); }

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// symlink_status reads the path itself rather than a link's target, masked to the permission bits,
// so 0600 compares as 0600u.
unsigned modeOf(const fs::path& p) {
  return static_cast<unsigned>(fs::symlink_status(p).permissions() & fs::perms::mask);
}

struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

class CliFileFaults : public testing::Test {
 protected:
  // Unmounts first so the repairs act on the real folder, then gives back owner rights so the
  // temporary tree can be removed; error codes keep a failed repair from throwing.
  void TearDown() override {
    if (mounted_) std::system(("umount " + quote(data_.string())).c_str());
    std::error_code ec;
    fs::permissions(data_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Windows removes no read-only file.
    for (const auto& e : fs::recursive_directory_iterator(root_, ec)) {
      fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
    }
  }

  // A fresh data folder for one row.
  void freshFolder(const std::string& name) {
    // Each row gets its own folder, row0, row1 and so on, so no row sees another's leftovers.
    data_ = root_ / name;
    fs::create_directories(data_);
    file_ = data_ / "zhibiao.ini";
  }

  bool mountTmpfs(const char* options) {
    // mounted_ records the result, so the row loop and TearDown know to unmount.
    mounted_ = std::system(("mount -t tmpfs -o " + std::string(options) + " tmpfs " +
                            quote(data_.string()) + " 2>/dev/null")
                               .c_str()) == 0;
    return mounted_;
  }

  // For a row whose fault this system has no form of: says why, and false.
  bool notHere(const char* reason) {
    // The loop prints why_ when it skips the row, then clears it.
    why_ = reason;
    return false;
  }

  bool makeUnreadable() {
#ifdef _WIN32
    return notHere("Windows has no permission bits, and Wine does not enforce access lists");
#else
    // Removes every bit, mode 0, which the first row checks again afterwards.
    fs::permissions(file_, fs::perms::none);
    return true;
#endif
  }

  bool makeFifo() {
#ifdef _WIN32
    return notHere("Windows has no FIFOs in the file system");
#else
    return ::mkfifo(file_.c_str(), 0644) == 0;
#endif
  }

  void write(const fs::path& p, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the next step.
    std::ofstream(p, std::ios::binary) << bytes;
  }

  // Runs the command line as an ordinary user, the data folder given by the
  // environment so that the first-start release is in play.
  Result run(const std::vector<std::string>& args) {
    // stdout and stderr go to these two files, overwritten by each run and read back below.
    const fs::path out = root_ / "out", err = root_ / "err";
    Result r;
#ifdef _WIN32
    const std::string program =
        rongfan::core::environmentValue("RONGFAN_TEST_CLI").value_or(RONGFAN_CLI);
    const auto child = rongfan::test::runChild(program, args,
                                               {{ "RONGFAN_DATA_DIR",
                                                  rongfan::core::pathToUtf8(data_) }},
                                               out, err);
    r.code = child.exited ? child.code : -1;
#else
    // As root the tree is handed to nobody, so the unprivileged command owns the folder just as a
    // user would; -h changes links themselves, not their targets.
    if (isRoot()) {
      std::system(("chown -hR " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " " +
                   quote(root_.string()))
                      .c_str());
    }
    // timeout 20 bounds a command that would otherwise block, such as one opening the FIFO, which
    // has no writer.
    std::string cmd = "timeout 20 ";
    if (isRoot()) {
      // Drops to nobody with no supplementary groups, so permission bits apply as they would to an
      // ordinary user.
      cmd += "setpriv --reuid=" + std::to_string(kNobody) + " --regid=" + std::to_string(kNobody) +
             " --clear-groups ";
    }
    const char* other = std::getenv("RONGFAN_TEST_CLI");  // another build under test
    // The data folder is passed only in the environment; a non-empty RONGFAN_TEST_CLI replaces the
    // built program.
    cmd += "env RONGFAN_DATA_DIR=" + quote(data_.string()) + " " +
           (other && *other ? other : RONGFAN_CLI);
    for (const auto& a : args) cmd += " " + quote(a);
    cmd += " >" + quote(out.string()) + " 2>" + quote(err.string());
    const int status = std::system(cmd.c_str());
    // A command ended by a signal gives -1, which no row expects.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }

  // Collects names ending in ".tmp" that are longer than the suffix; each row expects none, so a
  // write that fails must still remove its temporary file.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(data_, ec)) {
      const std::string name = e.path().filename().string();
      if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") names.push_back(name);
    }
    return names;
  }

  rongfan::test::TempDir temp_{"rongfan-faults"};
  // Declared after temp_, so temp_ is built first and root_ can take its path.
  fs::path root_ = temp_.path();
  fs::path data_;
  fs::path file_;
  bool mounted_ = false;
  std::string why_;
};

// Each row: the folder as the user left it, one command, and what must
// hold afterwards. Nothing is ever replaced by what could not be read.
TEST_F(CliFileFaults, EveryFaultIsReportedAndTheFileKept) {
  const std::string good = builtIn();
  std::string newer = good;
  // 14 is the length of "riqi=2012-12-4"; newer differs from the built-in file only in that date.
  newer.replace(newer.find("riqi=2012-12-4"), 14, "riqi=2013-1-4");
  const std::vector<std::string> chart = {"chart"};
  const std::vector<std::string> getMissing = {"ini", "get", "yue", "nokey"};
  // Returns a check holding its own copy of the bytes; it adds owner read first so a file made
  // unreadable can be read back, and rows call it with () inside a larger check.
  const auto fileIs = [&](const std::string& bytes) {
    return [&, bytes] {
      std::error_code ec;
      fs::permissions(file_, fs::perms::owner_read, fs::perm_options::add, ec);
      EXPECT_EQ(slurp(file_), bytes);
    };
  };
  const auto noBackup = [&] { EXPECT_FALSE(fs::exists(data_ / "zhibiao.ini.bak")); };

  const struct {
    const char* what;
    bool mounts;
    std::function<bool()> setup;  // false: the row cannot run here
    std::vector<std::string> args;
    int code;
    std::string err;  // FILE stands for the data file's path
    std::function<void()> check;
  } rows[] = {
      {"unreadable file, first-start chart", false,
       [&] {
         write(file_, newer);
         return makeUnreadable();
       },
       chart, 1, "cannot read FILE: permission denied",
       [&] {
         // Mode still 0: the failed command neither changed the permissions nor replaced the file.
         EXPECT_EQ(modeOf(file_), 0u);
         fileIs(newer)();
         noBackup();
       }},
      {"unreadable file, ini get",
       false,
       [&] {
         write(file_, newer);
         return makeUnreadable();
       },
       {"ini", "get", "yue", "riqi"},
       1,
       "cannot read FILE: permission denied",
       fileIs(newer)},
      {"FIFO, chart", false, [&] { return makeFifo(); }, chart, 1,
       "cannot read FILE: not a regular file", [&] { EXPECT_TRUE(fs::is_fifo(file_)); }},
      {"FIFO, ini get of a missing key", false, [&] { return makeFifo(); }, getMissing, 1,
       "cannot read FILE: not a regular file", [&] { EXPECT_TRUE(fs::is_fifo(file_)); }},
      {"link to /dev/zero, chart", false,
       [&] {
#ifdef _WIN32
         return notHere("Windows has no /dev/zero, and Wine makes no symbolic links");
#else
         fs::create_symlink("/dev/zero", file_);
         return true;
#endif
       },
       chart, 1, "cannot read FILE: not a regular file",
       [&] { EXPECT_EQ(fs::read_symlink(file_), "/dev/zero"); }},
      {"over 64 MiB, ini get", false,
       [&] {
         write(file_, good);
         // 65 << 20 is 68157440 bytes, 65 MiB, one MiB over the limit; the added length is
         // zero-filled.
         fs::resize_file(file_, 65u << 20);
         return true;
       },
       getMissing, 1, "cannot read FILE: larger than 64 MiB",
       [&] { EXPECT_EQ(fs::file_size(file_), 65u << 20); }},
      {"read-only file, write-back", false,
       [&] {
         write(file_, good);
         fs::permissions(file_,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
       },
       getMissing, 1, "cannot write FILE: read-only file (no write permission)",
       [&] {
         // Still 0444: the failed write-back did not make the file writable.
         EXPECT_EQ(modeOf(file_), 0444u);
         fileIs(good)();
       }},
      {"read-only folder, write-back", false,
       [&] {
         write(file_, good);
#ifdef _WIN32
         return notHere("a folder's read-only attribute does not stop writing into it on Windows");
#else
         // 0555: the folder can be listed but not written into, so the write-back cannot put a
         // file beside the data file.
         fs::permissions(data_, fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
         return true;
#endif
       },
       getMissing, 1, "cannot write FILE: permission denied", fileIs(good)},
      {"symbolic link, write-back goes to its target", false,
       [&] {
#ifdef _WIN32
         return notHere("Wine makes no symbolic links");
#else
         fs::create_directories(root_ / "elsewhere");
         write(root_ / "elsewhere" / "real.ini", good);
         // A relative link; the check expects the link kept and its target rewritten in place.
         fs::create_symlink("../elsewhere/real.ini", file_);
         return true;
#endif
       },
       getMissing, 0, "",
       [&] {
         EXPECT_EQ(fs::read_symlink(file_), "../elsewhere/real.ini");
         const std::string real = slurp(root_ / "elsewhere" / "real.ini");
         // The write-back of the missing key adds "nokey=\r\n", 8 bytes, to the target file.
         EXPECT_EQ(real.size(), good.size() + 8);
         EXPECT_NE(real.find("\r\nnokey=\r\n"), std::string::npos);
       }},
      {"mode 0600, write-back keeps it", false,
       [&] {
#ifdef _WIN32
         return notHere(
             "Windows files have no mode bits; a new file takes its folder's access list");
#else
         write(file_, good);
         fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
         return true;
#endif
       },
       getMissing, 0, "",
       [&] {
         EXPECT_EQ(modeOf(file_), 0600u);
         // The file grew by the same 8 bytes and kept mode 0600.
         EXPECT_EQ(slurp(file_).size(), good.size() + 8);
       }},
      {"line break in a key",
       false,
       [&] {
         // A key holding CR LF is refused with exit code 2 before anything is written, and the
         // file stays as it was.
         write(file_, good);
         return true;
       },
       {"ini", "get", "yue", "a\r\n[x]\r\nb"},
       2,
       "a section or key must not hold a line break (rongfan-cli help lists the commands)",
       fileIs(good)},
      {"no month range, first-start chart keeps a backup", false,
       [&] {
         // With an empty month range, the first-start chart writes the built-in file and keeps the
         // old bytes as zhibiao.ini.bak.
         write(file_, "[yue]\r\nriqi=\r\n");
         return true;
       },
       chart, 0, "",
       [&] {
         fileIs(good)();
         EXPECT_EQ(slurp(data_ / "zhibiao.ini.bak"), "[yue]\r\nriqi=\r\n");
       }},
      {"data in the file, first-start chart keeps it", false,
       [&] {
         write(file_, newer);
         return true;
       },
       chart, 0, "",
       [&] {
         fileIs(newer)();
         noBackup();
       }},
      {"full file system, write-back", true,
       [&] {
         // A 64 KiB tmpfs over the data folder, so the write-back runs out of space.
         if (!mountTmpfs("size=64k,mode=0755")) return false;
         write(file_, good);
         return true;
       },
       getMissing, 1, "cannot write FILE: disk full", fileIs(good)},
      {"read-only file system, write-back", true,
       [&] {
         if (!mountTmpfs("size=64k,mode=0755")) return false;
         write(file_, good);
         // Remounted read-only after the file is written, so reading works and only the write-back
         // fails.
         return std::system(("mount -o remount,ro " + quote(data_.string())).c_str()) == 0;
       },
       getMissing, 1, "cannot write FILE: read-only file system", fileIs(good)},
  };
  int row = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    // Unmounts the previous row's tmpfs before the next folder is made.
    if (mounted_) std::system(("umount " + quote(data_.string())).c_str());
    mounted_ = false;
    freshFolder("row" + std::to_string(row++));
    // Rows that mount need root; they are skipped with a message rather than failed.
    if (r.mounts && !isRoot()) {
#ifdef _WIN32
      std::cout << "[ SKIPPED  ] " << r.what << ": needs a small tmpfs mounted, Linux only\n";
#else
      std::cout << "[ SKIPPED  ] " << r.what << ": mounting a small tmpfs needs root\n";
#endif
      continue;
    }
    if (!r.setup()) {
      std::cout << "[ SKIPPED  ] " << r.what << ": "
                << (why_.empty() ? "the fault cannot be set up here" : why_) << "\n";
      // Cleared, so a later row that fails setup without a reason gets the general message.
      why_.clear();
      continue;
    }
    const Result result = run(r.args);
    EXPECT_EQ(result.code, r.code) << result.err;
    std::string err = r.err;
    // FILE is replaced with the data folder, a trailing separator and zhibiao.ini, for example
    // row0 followed by the separator and zhibiao.ini.
    if (const auto at = err.find("FILE"); at != std::string::npos) {
      err.replace(
          at, 4,
          rongfan::core::withTrailingSeparator(rongfan::core::pathToUtf8(data_)) + "zhibiao.ini");
    }
    // A non-empty expectation gets the "rongfan-cli: " prefix and a newline; an empty one means
    // nothing on stderr.
    EXPECT_EQ(result.err, err.empty() ? "" : "rongfan-cli: " + err + "\n");
    r.check();
    EXPECT_EQ(leftovers(), std::vector<std::string>{});
  }
}

}  // namespace
