// The command-line tool as a user runs it: a real process, real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <sstream>

#include "core/data_age.h"
#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/history.h"
#include "core/system_text.h"
#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Outcome of one run of the tool: the child's exit code, whether it ended abnormally, and the text
// it wrote to its standard output and error.
struct Result {
  int code = -1;
  bool crashed = false;
  std::string out;
  std::string err;
};

// Each test gets its own temporary folder with a data subfolder; the runs and the data file of one
// test all live there.
class CliTest : public testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir_ / "data"); }

  // The data folder as a UTF-8 string, so it can be handed to the tool both as a command-line
  // argument and as an environment value.
  std::string dataDir() const { return rongfan::core::pathToUtf8(dir_ / "data"); }

  // Runs the tool with the given arguments and extra environment, capturing its output into the
  // files out and err in the test folder.
  Result run(const std::vector<std::string>& args, const rongfan::test::Environment& env = {}) {
    // Another build under test, when set.
    const std::string program =
        rongfan::core::environmentValue("RONGFAN_TEST_CLI").value_or(RONGFAN_CLI);
    const fs::path out = dir_ / "out", err = dir_ / "err";
    const rongfan::test::ChildResult child = rongfan::test::runChild(program, args, env, out, err);
    Result r;
    // Exit codes 0, 1 and 2 count as an orderly end. A child that did not exit normally, or exited
    // with any higher code, counts as crashed.
    r.crashed = !child.exited || child.code > 2;
    r.code = child.code;
    // A missing capture file becomes placeholder text, so a failed assertion prints it instead of
    // dereferencing an empty optional.
    r.out = rongfan::core::readFile(rongfan::core::pathToUtf8(out)).value_or("<no output file>");
    r.err = rongfan::core::readFile(rongfan::core::pathToUtf8(err)).value_or("<no error file>");
    return r;
  }

  // An ASSERT inside a void helper only returns from the helper, so a failed write here does not
  // stop the calling test by itself.
  void writeData(std::string_view bytes) {
    ASSERT_TRUE(rongfan::core::writeFileAtomically(dataDir() + "/zhibiao.ini", bytes));
  }

  // Chinese and a blank in the folder's name: it reaches the program as an
  // argument and through the environment.
  rongfan::test::TempDir temp_{"榕帆 cli"};
  // Initialised from temp_, which works only because temp_ is declared above dir_ and so is
  // constructed first.
  fs::path dir_ = temp_.path();
};

// The data folder reaches the tool only through RONGFAN_DATA_DIR here, with no --data-dir
// argument.
TEST_F(CliTest, ChartJsonOfTheNewestDefaultWindow) {
  const Result r = run({"chart", "--month", "168", "--week", "298", "--json"},
                       {{"RONGFAN_DATA_DIR", dataDir()}});
  // On failure the tool's error text is printed next to the exit code.
  ASSERT_EQ(r.code, 0) << r.err;
  // No data file yet: the built-in one was written first.
  EXPECT_EQ(rongfan::core::readFile(dataDir() + "/zhibiao.ini"),
            std::string(*rongfan::core::embeddedFile("zhibiao.ini")));
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["text8"], "上证指数1975.14; 月指标90.34; 周指标77.27");
  EXPECT_EQ(j["text6"], "N0.298；上证:1975；周线指标：77.273(2012-12-4)");
  EXPECT_EQ(j["panel1"], "最新收盘：2012-12-4(星期二)");
  // Both the month and the week chart must have exactly one level line at value 70, and in each it
  // sits at the same y.
  for (const char* period : {"month", "week"}) {
    int seventy = 0;
    for (const auto& line : j[period]["levelLines"]) {
      if (line["value"] == 70) {
        EXPECT_EQ(line["y"], 938.5);
        ++seventy;
      }
    }
    EXPECT_EQ(seventy, 1) << period;
  }
  // The month points start at serial 38, the first record of the built-in file, so index 129 holds
  // serial 38 + 129 = 167.
  const auto& m167 = j["month"]["points"][129];
  EXPECT_EQ(m167["serial"], 167);
  EXPECT_EQ(m167["indexColor"], 65535);
  int bulls = 0;
  for (const auto& m : j["month"]["marks"]) {
    // Only bull marks at serial 167 or later are counted. Exactly one must exist, and it must be
    // at 167 itself.
    if (m["kind"] == "bull" && m["serial"] >= 167) {
      EXPECT_EQ(m["serial"], 167);
      EXPECT_EQ(m["caption"], "牛↑");
      ++bulls;
    }
  }
  EXPECT_EQ(bulls, 1);
}

// The summary line ends with the data's age, as the main window shows it.
TEST_F(CliTest, ChartSummarySaysHowOldTheDataIs) {
  using rongfan::core::daysFromCivil;
  // The expected text depends on the local clock, so the lag below is computed from the same today
  // the tool will see.
  const rongfan::core::Date today = rongfan::core::localToday();
  const std::string todayText = rongfan::core::formatDate(today);
  std::string fresh(*rongfan::core::embeddedFile("zhibiao.ini"));
  // Each newest record's date is replaced by today. For example, "y168=1:2012-12-4" keeps its
  // first seven characters "y168=1:" and gets today's date appended.
  for (const char* newest : {"y168=1:2012-12-4", "z298=1:2012-12-4"}) {
    const std::string key = std::string(newest).substr(0, 7);
    fresh.replace(fresh.find(newest), std::string(newest).size(), key + todayText);
  }
  // Days from the built-in file's newest date to today; the summary of the unmodified file must
  // report exactly this lag.
  const long behind = daysFromCivil(today) - daysFromCivil({2012, 12, 4});
  const struct {
    std::string file;
    std::string tail;
  } cases[] = {
      {std::string(*rongfan::core::embeddedFile("zhibiao.ini")),
       "; 数据截至 2012-12-4，已落后 " + std::to_string(behind) + " 天"},
      {fresh, "; 数据截至 " + todayText},
  };
  // The built-in file yields a summary that names the lag, while the file dated today yields only
  // its date.
  for (const auto& c : cases) {
    writeData(c.file);
    const Result r = run({"--data-dir", dataDir(), "chart"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    // The summary is the second line of output, so the first line is read and discarded.
    std::getline(lines, line);
    std::getline(lines, line);
    EXPECT_EQ(line, "上证指数1975.14; 月指标90.34; 周指标77.27" + c.tail);
  }
}

// Every malformed file is combined with every command. Each run must either succeed or exit with 2
// and exactly one line of error text.
TEST_F(CliTest, MalformedFilesNeverCrashAnyCommand) {
  const std::string good = std::string(*rongfan::core::embeddedFile("zhibiao.ini"));
  const std::string y38 = "y38=1:2002-2-28";
  std::string noMarkers = good;
  noMarkers.replace(noMarkers.find(y38), y38.size(), "y38=nothing here");
  // The range end is 1 << 20 = 1048576 nines, far beyond any integer type.
  std::string huge = "[yue]\r\nyn=1to" + std::string(1 << 20, '9') + "\r\n";
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty", ""},
      {"binary", std::string("\x00\xff\x81\r\n[\x81]\n=\n", 11)},
      {"sections only", "[yue]\r\n[zhou]\r\n"},
      {"range without to", "[yue]\r\nyn=168\r\n[zhou]\r\nzn=298\r\n"},
      {"reversed range", "[yue]\r\nyn=168to1\r\n[zhou]\r\nzn=x to y\r\n"},
      {"negative range", "[yue]\r\nyn=1to-5\r\n[zhou]\r\nzn=1to-5\r\n"},
      {"first record without markers", noMarkers},
      {"huge serial", huge},
      {"records only", "[yue]\r\nyn=1to3\r\ny1=1:x 5:y 7:z\r\ny2=\r\ny3=5:\r\n"},
  };
  const std::vector<std::vector<std::string>> commands = {
      {"ini", "get", "yue", "yn"},  {"chart"},
      {"chart", "--json"},          {"chart", "--month", "3", "--week", "3", "--json"},
      {"chart", "--month", "-400"}, {"track-record", "--json"},
  };
  for (const auto& [name, bytes] : files) {
    for (const auto& command : commands) {
      // The file is rewritten before every command, so each command starts from the same bytes
      // whatever the previous run left behind.
      writeData(bytes);
      std::vector<std::string> args = {"--data-dir", dataDir()};
      args.insert(args.end(), command.begin(), command.end());
      const Result r = run(args);
      SCOPED_TRACE(std::string(name) + ": " + command[0] + " " +
                   (command.size() > 1 ? command[1] : ""));
      EXPECT_FALSE(r.crashed) << r.err;
      if (r.code != 0) {
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
      }
    }
  }
}

// Builds an indicator file from the daily CSV in the source tree, up to its last bar, and judges
// its signals with track-record.
TEST_F(CliTest, TrackRecordOfTheServicesExport) {
  const auto bars = rongfan::core::readDailyCsv(RONGFAN_SOURCE_DIR "/data/sse_composite_daily.csv");
  rongfan::core::MakeOptions options;
  options.until = bars.back().date;
  const std::string file = rongfan::core::makeIndicatorFile(bars, options);
  writeData(file);

  const Result json = run({"--data-dir", dataDir(), "track-record", "--json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto j = nlohmann::json::parse(json.out);
  EXPECT_FALSE(j["noHindsight"].get<std::string>().empty());
  EXPECT_EQ(j["judged"]["month"]["from"], 131);
  const auto& episodes = j["episodes"];
  ASSERT_GT(episodes.size(), 3u);
  std::set<std::string> kinds;
  for (const auto& e : episodes) {
    kinds.insert(e["kind"].get<std::string>());
    EXPECT_EQ(e["forward"].size(), 5u);
    // Only buy episodes carry a month serial and are judged at week resolution; the other kinds
    // are judged by month.
    EXPECT_EQ(e.contains("monthSerial"), e["kind"] == "buy");
    EXPECT_EQ(e["resolution"], e["kind"] == "buy" ? "week" : "month");
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"attention", "bull", "buy"}));
  const auto& summary = j["summary"];
  ASSERT_EQ(summary.size(), 5u);
  EXPECT_EQ(summary[3]["kind"], "baseline");
  EXPECT_EQ(summary[3]["resolution"], "month");
  // Judging starts at serial 131, so the baseline covers the serials from 131 to last, which is
  // last − 130 entries. For example, a last serial of 168 gives 38.
  EXPECT_EQ(summary[3]["entries"], j["file"]["months"]["last"].get<int>() - 130);
  EXPECT_EQ(summary[4]["entries"], j["file"]["weeks"]["last"].get<int>() - 130);

  const Result csv = run({"--data-dir", dataDir(), "track-record", "--csv"});
  ASSERT_EQ(csv.code, 0) << csv.err;
  // rfind with position 0 returns 0 only when the output starts with this header.
  EXPECT_EQ(csv.out.rfind("row,kind,resolution,serial,", 0), 0u);
  EXPECT_EQ(static_cast<std::size_t>(std::count(csv.out.begin(), csv.out.end(), '\n')),
            1 + episodes.size() + 5);
  // Asking for both formats at once is a usage error.
  EXPECT_EQ(run({"--data-dir", dataDir(), "track-record", "--json", "--csv"}).code, 2);
  // track-record leaves the data file exactly as it was written.
  EXPECT_EQ(rongfan::core::readFile(dataDir() + "/zhibiao.ini"), file);
}

// Numbers beyond any real file are no values: they reach no arithmetic and
// put no absurd key into the file.
TEST_F(CliTest, AbsurdNumbersAreNoValues) {
  const std::string good = std::string(*rongfan::core::embeddedFile("zhibiao.ini"));
  std::string hugeIndicator = good;
  hugeIndicator.replace(hugeIndicator.find("7:90.342"), 8, "7:" + std::string(300, '9'));
  // -9223372036854775808 is the smallest signed 64-bit value.
  const std::string minRange =
      "[yue]\r\nyn=1to-9223372036854775808\r\n[zhou]\r\nzn=1to-9223372036854775808\r\n";
  // Matches a key line made of y or z, in either case, followed by ten or more digits, optionally
  // negative.
  const std::regex absurdKey("\n[yzYZ]-?[0-9]{10,}=");

  for (const std::string& bytes : {hugeIndicator, minRange}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"chart", "--json"},
          std::vector<std::string>{"chart", "--month", "-9223372036854775808"},
          std::vector<std::string>{"chart", "--week", "9223372036854775807"}}) {
      writeData(bytes);
      std::vector<std::string> args = {"--data-dir", dataDir()};
      args.insert(args.end(), command.begin(), command.end());
      const Result r = run(args);
      SCOPED_TRACE(command.back());
      EXPECT_FALSE(r.crashed) << r.err;
      // Whatever the command and its outcome, the data file never gains such a key.
      EXPECT_FALSE(
          std::regex_search(*rongfan::core::readFile(dataDir() + "/zhibiao.ini"), absurdKey));
      // Only the oversized indicator with plain chart --json is expected to succeed; every other
      // combination must exit with 2.
      if (bytes == hugeIndicator && command.size() == 2) {
        ASSERT_EQ(r.code, 0) << r.err;
        // The newest month keeps the last indicator that was a number.
        const auto points = nlohmann::json::parse(r.out)["month"]["points"];
        // Point 130 is serial 168, the newest month; its unreadable indicator falls back to the
        // previous point's value.
        EXPECT_EQ(points[130]["t"], points[129]["t"]);
      } else {
        EXPECT_EQ(r.code, 2);
      }
    }
  }
}

TEST_F(CliTest, CipherUnescapeAndUsageErrors) {
  const Result enc = run({"encrypt", "13800000000{ssp}p&ss 密码"});
  ASSERT_EQ(enc.code, 0);
  // Drops the trailing newline the tool prints after the cipher.
  const std::string cipher = enc.out.substr(0, enc.out.size() - 1);
  // The cipher consists only of digits, dots and minus signs.
  EXPECT_EQ(cipher.find_first_not_of("0123456789.-"), std::string::npos);
  EXPECT_EQ(run({"decrypt", cipher}).out, "13800000000{ssp}p&ss 密码\n");
  // Decrypting with another key must not give back the plain text.
  EXPECT_NE(run({"decrypt", cipher, "--key", "other"}).out, "13800000000{ssp}p&ss 密码\n");
  EXPECT_EQ(run({"decrypt", ".12.x"}).code, 2);
  EXPECT_EQ(run({"unescape", "%u4E2D%u6587<br>\\x41"}).out, "中文<br>A\n");
  const Result bad = run({"unescape", "it's"});
  // A string that cannot be unescaped is a failure with exit 1, distinct from the usage errors
  // below, which exit with 2.
  EXPECT_EQ(bad.code, 1);
  EXPECT_FALSE(bad.err.empty());

  struct Case {
    std::vector<std::string> args;
  } usage[] = {{{}},
               {{"frobnicate"}},
               {{"ini", "get", "yue"}},
               {{"chart", "--month", "abc"}},
               {{"chart", "--data-dir"}},
               {{"encrypt"}},
               {{"make-data", "--from", "/nonexistent.csv", "--until", "2012-12-4", "--out", "x"}},
               {{"make-data", "--until", "not-a-date"}}};
  // Each of these misuses must exit with 2 and print exactly one line of error.
  for (const Case& c : usage) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 2) << (c.args.empty() ? "" : c.args[0]);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

// Rebuilding from the daily CSV up to 2012-12-4 must reproduce the embedded zhibiao.ini byte for
// byte.
TEST_F(CliTest, MakeDataRebuildsTheBuiltInFile) {
  const std::string out = rongfan::core::pathToUtf8(dir_ / "made.ini");
  const Result r = run({"make-data", "--from", RONGFAN_SOURCE_DIR "/data/sse_composite_daily.csv",
                        "--until", "2012-12-4", "--out", out});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(rongfan::core::readFile(out), std::string(*rongfan::core::embeddedFile("zhibiao.ini")));
}

}  // namespace
