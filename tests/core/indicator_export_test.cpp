/*
 * Tests validateExport, which checks downloaded indicator-file bytes. On success its ExportCheck
 * carries info with the record ranges and the date; otherwise it carries problem text. The
 * embedded built-in file is the known-good input, and each damaged case is made from it by one
 * textual replacement, splice or cut. An optional date argument must match the file's riqi line.
 */
#include "core/indicator_export.h"

#include <gtest/gtest.h>

#include <string>

#include "core/embedded_files.h"

namespace rongfan::core {
namespace {

std::string builtInFile() { return std::string(*embeddedFile("zhibiao.ini")); }

// Only the first occurrence is replaced. A pattern that is absent fails the test and returns the
// text unchanged.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(ExportValidation, AcceptsTheBuiltInFileOfItsDate) {
  const ExportCheck check = validateExport(builtInFile(), Date{2012, 12, 4});
  ASSERT_TRUE(check.info) << check.problem;
  EXPECT_EQ(check.info->firstMonth, 1);
  EXPECT_EQ(check.info->lastMonth, 168);
  EXPECT_EQ(check.info->firstWeek, 1);
  EXPECT_EQ(check.info->lastWeek, 298);
  EXPECT_EQ(check.info->dateText, "2012-12-4");
  EXPECT_TRUE(validateExport(builtInFile()).info);
}

TEST(ExportValidation, RejectsEveryDamageTheChartsWouldShowWrong) {
  const std::string good = builtInFile();
  std::string allCloses = good;
  // Text where the numbers belong, in every record.
  for (std::size_t at = allCloses.find(" 5:"); at != std::string::npos;
       at = allCloses.find(" 5:", at + 1)) {
    const auto end = allCloses.find(" 6:", at);
    allCloses.replace(at + 3, end - at - 3, "abc");
  }
  // The yn range still claims records 1 to 168, but only y1 and y168 are kept. The whole week
  // section is kept.
  std::string endsOnly = "[yue]\r\nyn=1to168\r\nriqi=2012-12-4\r\n";
  endsOnly +=
      good.substr(good.find("y1="), good.find("\r\n", good.find("y1=")) + 2 - good.find("y1="));
  endsOnly += good.substr(good.find("y168="),
                          good.find("\r\n", good.find("y168=")) + 2 - good.find("y168="));
  endsOnly += good.substr(good.find("[zhou]"));

  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut inside the last record", good.substr(0, good.rfind("z298=")) + "z298=1:2012-12-4 2:"},
      {"closes are text", allCloses},
      {"only the range ends and the newest records", endsOnly},
      {"a record without its markers", replaced(good, "y38=1:2002-2-28", "y38=2002-2-28")},
      {"something after the last marker", replaced(good, "7:90.342 8:", "7:90.342 8:1")},
      {"not a calendar date", replaced(good, "y38=1:2002-2-28", "y38=1:2002-2-30")},
      {"dates out of order", replaced(good, "y38=1:2002-2-28", "y38=1:2002-4-30")},
      {"close above the high", replaced(good, " 5:1975.143 ", " 5:1999.143 ")},
      {"indicator above 100", replaced(good, "7:90.342", "7:100.5")},
      {"indicator of 300 digits", replaced(good, "7:90.342", "7:" + std::string(300, '9'))},
      {"indicator empty after values", replaced(good, "6:94.906 7:90.342", "6:94.906 7:")},
      {"riqi not the newest record's date", replaced(good, "riqi=2012-12-4", "riqi=2012-12-3")},
      {"range past the records", replaced(good, "zn=1to298", "zn=1to299")},
      {"range of a huge serial", replaced(good, "yn=1to168", "yn=1to-9223372036854775808")},
      {"range backwards", replaced(good, "yn=1to168", "yn=168to1")},
      {"no week section", good.substr(0, good.find("[zhou]"))},
      {"error page", "<html><body>502 Bad Gateway</body></html>"},
      {"empty", ""},
  };
  // A rejection must both leave info empty and give a non-empty problem.
  for (const auto& c : cases) {
    const ExportCheck check = validateExport(c.bytes, Date{2012, 12, 4});
    EXPECT_FALSE(check.info) << c.what;
    EXPECT_FALSE(check.problem.empty()) << c.what;
  }
  // Sound, but not of the date the service answered.
  EXPECT_EQ(validateExport(good, Date{2013, 1, 4}).problem,
            "the export is dated 2012-12-4, but the service reports 2013-1-4");
  // Without a date, a malformed record is still reported, and its key appears in the problem text.
  EXPECT_NE(validateExport(replaced(good, "y38=1:2002-2-28", "y38=2002-2-28")).problem.find("y38"),
            std::string::npos);
}

// A transfer cut at any byte before the end of the last record is caught.
TEST(ExportValidation, EveryCutShortTransferIsRejected) {
  const std::string good = builtInFile();
  // Cuts every 97 bytes, plus the last byte of the final record, are all rejected. The file
  // without its final CR LF is still accepted.
  const std::size_t complete = good.size() - 2;  // without the last CR LF
  for (std::size_t cut = 1; cut < complete; cut += 97) {
    EXPECT_FALSE(validateExport(good.substr(0, cut)).info) << cut;
  }
  EXPECT_FALSE(validateExport(good.substr(0, complete - 1)).info);
  EXPECT_TRUE(validateExport(good.substr(0, complete)).info);
}

}  // namespace
}  // namespace rongfan::core
