/*
 * Tests the update protocol in steps. The first tests check how the first quoted value is taken
 * from the newest-date answer, and how that date compared with the file's decides between current,
 * different, missing and service fault. Next come replacing the data file only with a sound export
 * of the expected date, then a full run against a scripted service, and finally the command's
 * one-line output and exit code. `DataFolderTest` gives each test a fresh folder with a non-ASCII
 * name and helpers for the file inside it. `ScriptedService` answers fetches by URL path from
 * canned bodies and records every path, so a test can assert the exact order of requests.
 */
#include "update/update_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/ini_store.h"
#include "core/system_text.h"
#include "support/temp_dir.h"
#include "update/update_command.h"

namespace rongfan::update {
namespace {

namespace fs = std::filesystem;

std::string builtInFile() { return std::string(*core::embeddedFile("zhibiao.ini")); }

// A small export whose newest month and week carry `riqi`.
std::string exportFile(const std::string& riqi) {
  // Two sections of two records each; the second record of each carries `riqi`, as does the
  // section's own riqi line, so `riqi` is the export's date.
  return "[yue]\r\nyn=1to2\r\nyjiushuju=99\r\nriqi=" + riqi +
         "\r\n"
         "y1=1:2012-11-30 2:1980 3:1990 4:1970 5:1980.1 6: 7: 8:\r\n"
         "y2=1:" +
         riqi +
         " 2:2000 3:2020 4:1990 5:2010.5 6:1 7:50.5 8:\r\n\r\n"
         "[zhou]\r\nzn=1to2\r\nzjiushuju=249\r\nriqi=" +
         riqi +
         "\r\n"
         "z1=1:2012-11-30 2:1980 3:1990 4:1970 5:1980.1 6: 7: 8:\r\n"
         "z2=1:" +
         riqi + " 2:2000 3:2020 4:1990 5:2010.5 6:1 7:50.5 8:\r\n";
}

std::string dateAnswer(const std::string& date) {
  // Only the first quoted value is the date; the second one is fixed text that must be ignored.
  return "var riqi_jilu=\"" + date + "\";var riqi_n=\"2013\";";
}

TEST(NewestDateAnswer, TakesTheFirstQuotedValue) {
  const struct {
    std::string answer;
    std::optional<std::string> date;
  } cases[] = {
      {dateAnswer("2012-12-4"), "2012-12-4"},
      {fallbackAnswer(), "1979-01-01"},
      {"\"a\"", "a"},
      // The closing quote is looked for from the second character after the
      // opening one, so an empty value reaches into the next one.
      {"x=\"\";y=\"2011\"", "\";y="},
      {"\"\"", std::nullopt},
      {"no quotes at all", std::nullopt},
      {"only \"one", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extractDateText(c.answer), c.date) << c.answer;
  // Its date 1979-01-01 is judged a service fault in the next test, so a missing answer can never
  // look like a real date.
  EXPECT_EQ(fallbackAnswer(), "var riqi_jilu=\"1979-01-01\";var riqi_n=\"2011\"");
}

TEST(NewestDateAnswer, DecidesInTheWindowsOrder) {
  using enum CheckOutcome;
  const struct {
    std::string answer;
    std::string fileDate;
    CheckOutcome outcome;
  } cases[] = {
      {"", "2012-12-4", ServiceFault},  // no answer: the fallback date
      {"", "", ServiceFault},           // the fault comes before the repair
      {dateAnswer("1979-01-01"), "1979-01-01", ServiceFault},
      {dateAnswer("2012-12-04"), "2012-12-4", Current},
      {dateAnswer("2012-12-4"), "2012-12-04", Current},
      {dateAnswer("2013-1-4"), "2012-12-4", Differs},
      {dateAnswer("2012-11-30"), "2012-12-4", Differs},  // the file is later
      {dateAnswer("2013-1-4"), "", LocalMissing},
      {dateAnswer("2013-1-4"), "someday", LocalMissing},
      {dateAnswer("2013-2-30"), "2012-12-4", ServiceFault},
      {"<html lang=\"zh\"><body>502</body></html>", "2012-12-4", ServiceFault},
      {"riqi 2012-12-4", "", ServiceFault},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(checkAnswer(c.answer, c.fileDate).outcome, c.outcome)
        << c.answer << " / " << c.fileDate;
  }
  // `serviceDate` keeps the service's spelling "2012-12-04" without normalising it.
  EXPECT_EQ(checkAnswer(dateAnswer("2012-12-04"), "").serviceDate, "2012-12-04");
}

// A data folder of its own for each test.
class DataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = core::pathToUtf8(dir_ / "zhibiao.ini"); }

  void writeFile(const std::string& bytes) const {
    // Binary mode keeps "\r\n" from being translated.
    std::ofstream(core::pathFromUtf8(path_), std::ios::binary) << bytes;
  }
  std::string fileBytes() const { return core::readFile(path_).value_or("<no file>"); }
  // Sorted, so the comparison does not depend on the order in which the directory is listed.
  std::vector<std::string> folderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before `dir_`, whose initializer reads it; members are initialised in declaration
  // order.
  test::TempDir temp_{"数据 update_protocol_test"};
  fs::path dir_ = temp_.path();
  std::string path_;
};

using ReplaceTest = DataFolderTest;

TEST_F(ReplaceTest, ReplacesOnlyWithASoundExportOfTheServicesDate) {
  const core::Date day{2013, 1, 4};
  writeFile(builtInFile());
  EXPECT_EQ(replaceIndicatorFile(path_, "<html>busy</html>", day).result, ReplaceResult::Rejected);
  // A sound export dated 2013-1-3 is rejected against the expected day 2013-1-4, and the file
  // stays as it was.
  EXPECT_EQ(replaceIndicatorFile(path_, exportFile("2013-1-3"), day).result,
            ReplaceResult::Rejected);
  EXPECT_EQ(fileBytes(), builtInFile());

  const std::string next = exportFile("2013-1-4");
  const ReplaceOutcome done = replaceIndicatorFile(path_, next, day);
  EXPECT_EQ(done.result, ReplaceResult::Replaced);
  EXPECT_EQ(done.info->dateText, "2013-1-4");
  EXPECT_EQ(fileBytes(), next);
  // Only the lock file stays beside it.
  EXPECT_EQ(folderEntries(), (std::vector<std::string>{".zhibiao.ini.lock", "zhibiao.ini"}));
}

TEST_F(ReplaceTest, AFolderThatCannotBeWrittenIsAWriteFailureNotABadExport) {
  // A file where the folder should be stops even a process that may write
  // everywhere.
  std::ofstream(dir_ / "blocked") << "x";
  const std::string path = core::pathToUtf8(dir_ / "blocked" / "zhibiao.ini");
  // `std::nullopt` passes no expected date. The unwritable path is reported as a write failure,
  // while an error page at the same path is still rejected first as a bad export.
  const ReplaceOutcome r = replaceIndicatorFile(path, exportFile("2013-1-4"), std::nullopt);
  EXPECT_EQ(r.result, ReplaceResult::WriteFailed);
  EXPECT_EQ(r.error->english(), "cannot write " + path + ": no such file or folder");
  EXPECT_EQ(replaceIndicatorFile(path, "<html></html>", std::nullopt).result,
            ReplaceResult::Rejected);
}

// A service scripted per path: the newest-date answers are given out in
// order (the last one repeats); no value is a fetch without answer.
struct ScriptedService {
  // The k-th newest-date request gets `dates[k-1]`, and the last entry repeats: with {a, b}, the
  // third request gets b again.
  std::vector<std::optional<std::string>> dates;
  std::optional<std::string> exportBody;
  std::vector<std::string> requests;  // paths, in order

  Fetch fetch() {
    return [this](const std::string& url) -> std::optional<std::string> {
      const std::string prefix = "http://svc:1";
      EXPECT_EQ(url.rfind(prefix, 0), 0u) << url;
      const std::string path = url.substr(prefix.size());
      requests.push_back(path);
      if (path == kNewestDatePath) {
        const std::size_t asked = static_cast<std::size_t>(
            std::count(requests.begin(), requests.end(), std::string(kNewestDatePath)));
        // The path is recorded before counting, so `asked` is at least 1 and the index never
        // underflows.
        return dates.empty() ? std::nullopt : dates[std::min(asked, dates.size()) - 1];
      }
      // The export request only needs some answer; its body is not checked.
      if (path == kExportRequestPath) return std::string("done");
      if (path == kExportPath) return exportBody;
      return std::nullopt;
    };
  }
};

// Short names for the three paths, used in the expected request lists.
const std::string D = std::string(kNewestDatePath);
const std::string R = std::string(kExportRequestPath);
const std::string E = std::string(kExportPath);

using RunUpdateTest = DataFolderTest;

TEST_F(RunUpdateTest, ChecksDownloadsOnceAndReports) {
  enum class After { Unchanged, Export };
  const struct {
    const char* what;
    bool builtIn;  // else no file
    std::vector<std::optional<std::string>> dates;
    std::optional<std::string> exportBody;
    UpdateStatus status;
    const char* oldDate;
    const char* newDate;
    std::vector<std::string> requests;
    After after;
  } cases[] = {
      {"current",
       true,
       {dateAnswer("2012-12-04")},
       std::nullopt,
       UpdateStatus::Current,
       "2012-12-4",
       "2012-12-4",
       {D},
       After::Unchanged},
      {"newer",
       true,
       {dateAnswer("2013-1-4")},
       exportFile("2013-1-4"),
       UpdateStatus::Updated,
       "2012-12-4",
       "2013-1-4",
       {D, R, E},
       After::Export},
      {"no file",
       false,
       {dateAnswer("2013-1-4")},
       exportFile("2013-1-4"),
       UpdateStatus::Updated,
       "",
       "2013-1-4",
       {D, R, E},
       After::Export},
      {"no answer",
       true,
       {std::nullopt},
       exportFile("2013-1-4"),
       UpdateStatus::Failed,
       "2012-12-4",
       "2012-12-4",
       {D},
       After::Unchanged},
      {"error page export",
       true,
       {dateAnswer("2013-1-4")},
       "<html>500</html>",
       UpdateStatus::Failed,
       "2012-12-4",
       "2012-12-4",
       {D, R, E},
       After::Unchanged},
      {"no export",
       true,
       {dateAnswer("2013-1-4")},
       std::nullopt,
       UpdateStatus::Failed,
       "2012-12-4",
       "2012-12-4",
       {D, R, E},
       After::Unchanged},
      // Decided before the file is replaced: an export of another date
      // leaves the old file.
      {"export of another date",
       true,
       {dateAnswer("2013-1-4")},
       exportFile("2013-1-1"),
       UpdateStatus::Failed,
       "2012-12-4",
       "2012-12-4",
       {D, R, E},
       After::Unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    fs::remove(core::pathFromUtf8(path_), ec);
    if (c.builtIn) writeFile(builtInFile());
    const std::string before = fileBytes();
    // Each case has a fresh service, so its request list starts empty.
    ScriptedService service{c.dates, c.exportBody, {}};
    core::LocalStore store;
    store.DataDir = temp_.utf8() + "/";
    store.IniBaseName = "wenda";

    const UpdateResult r = runUpdate(store, "svc:1", service.fetch());
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.oldDate, c.oldDate);
    EXPECT_EQ(r.newDate, c.newDate);
    // A reason is given exactly when the update failed.
    EXPECT_EQ(r.reason.empty(), c.status != UpdateStatus::Failed) << r.reason;
    EXPECT_EQ(service.requests, c.requests);
    EXPECT_EQ(store.IniBaseName, "zhibiao");
    if (c.after == After::Export) {
      EXPECT_EQ(fileBytes(), *c.exportBody);
    } else if (c.builtIn) {
      EXPECT_EQ(fileBytes(), before);
    }
  }
}

using UpdateCommandTest = DataFolderTest;

TEST_F(UpdateCommandTest, PrintsOneLineAndExitsByOutcome) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> date;
    std::string out;  // "" when the line goes elsewhere
    int code;
  } cases[] = {
      {{"--service-host", "svc:1"}, dateAnswer("2012-12-4"), "current 2012-12-4\n", 0},
      {{"--service-host=svc:1"}, dateAnswer("2013-1-4"), "updated 2012-12-4 -> 2013-1-4\n", 0},
      {{"--service-host", "svc:1"},
       std::nullopt,
       "failed: no answer from http://svc:1/dapan/1210zuixin_rq.asp\n",
       1},
      {{"--service-host"}, dateAnswer("2012-12-4"), "", 2},
      {{"--bogus"}, dateAnswer("2012-12-4"), "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    writeFile(builtInFile());
    ScriptedService service{{c.date}, exportFile("2013-1-4"), {}};
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runUpdateCommand(c.args, out, err, temp_.utf8(), service.fetch()), c.code);
    EXPECT_EQ(out.str(), c.out);
    // Only a usage error (exit code 2) writes to stderr; every other outcome prints its line to
    // stdout.
    EXPECT_EQ(err.str().empty(), c.code != 2) << err.str();
  }

  // Without a file the old date is printed as "(none)".
  fs::remove(core::pathFromUtf8(path_));
  ScriptedService service{{dateAnswer("2013-1-4")}, exportFile("2013-1-4"), {}};
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(runUpdateCommand({"--service-host", "svc:1"}, out, err, temp_.utf8(), service.fetch()),
            0);
  EXPECT_EQ(out.str(), "updated (none) -> 2013-1-4\n");
}

}  // namespace
}  // namespace rongfan::update
