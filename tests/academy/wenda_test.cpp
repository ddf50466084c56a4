/*
 * Tests for the academy's index file: the built-in GBK copy of the course, how the list section is
 * read and repaired, how the catalogue and each page are read, and the small number parsers they
 * rely on. The fixture points a LocalStore at a fresh temporary directory and writes index files
 * as GBK from UTF-8 literals, so each test starts from exactly the bytes it wrote. Several tests
 * also check the store's IniBaseName afterwards, because the reads leave it set to zhibiao.
 */
#include "academy/wenda.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/gbk.h"
#include "core/ini_store.h"
#include "support/temp_dir.h"

namespace rongfan::academy {
namespace {

namespace fs = std::filesystem;

const std::string kHost = "127.0.0.1:18070";

class WendaTest : public ::testing::Test {
 protected:
  // The data directory is given with a trailing slash, the same form the academy window test uses
  // for the program's configuration.
  void SetUp() override { store_.DataDir = temp_.utf8() + "/"; }

  std::string path() const { return wendaPath(store_.DataDir); }
  void write(const std::string& utf8) {
    // Tests write readable UTF-8 literals, but the file on disk holds GBK bytes.
    ASSERT_TRUE(core::writeFileAtomically(path(), core::utf8ToGbk(utf8)));
  }
  // A missing file reads back as an empty string through value_or, so a search on it simply finds
  // nothing.
  std::string fileText() const { return core::gbkToUtf8(core::readFile(path()).value_or("")); }

  // The directory name holds Chinese characters and a space, so every path the tests touch is
  // non-ASCII.
  test::TempDir temp_{"股票学院 wenda_test"};
  core::LocalStore store_;
};

// ---------------------------------------------------------------- the built-in copy

struct PageRow {
  // Expected values of each page's mulu, biaoti, tupian1 and tupian_h keys; tupian_h stays text,
  // as it appears in the file.
  const char* mulu;
  const char* biaoti;
  const char* tupian1;
  const char* tupian_h;
};

// Row i describes section [p(i+1)]; pages 8 to 10 name remote pictures and every other page a
// local one.
const PageRow kPages[] = {
    {"榕帆开场白", "1.1 在股票市场，需要掌握股市的大方向吗？", "local1", "467"},
    {"买点评估系统", "2.1 严守系统入口条件：进场信号在哪里?（周线的妙用）", "local2", "457"},
    {"买点评估系统", "2.2 股票下跌路线图（下跌能量是如何逐渐展开并释放的？）", "local3", "464"},
    {"买点评估系统", "2.3 如何找到精准买点（60分钟线的妙用）", "local4", "462"},
    {"何时离场?", "3.1 卖出点判断（请根据行情级别来操作）", "local5", "349"},
    {"技术分析工具", "4.1 常用技术分析工具介绍（各指标在榕帆系统中的具体作用）", "local6", "444"},
    {"认识背离", "5.1 最佳买点、卖点都能找到背离吗？", "local7", "476"},
    {"股市四季规律", "7.1 没有只涨不跌，或者只跌不涨，股票市场也有春夏秋冬", "jijie.gif", "500"},
    {"大盘季度K线", "8.1 利用季度K线粗略寻找大盘底部区域", "20121119.GIF", "360"},
    {"未来大盘预测", "9.1 以下预测仅供参考，详细点位跟未来的政策，经济数据有关。", "jilv.gif",
     "420"},
    {"榕帆建议", "6.1 坚持自主分析，切忌病急乱投医。", "local8", "395"},
};

// The file as lines of "[section]" and "key=value", in file order.
std::vector<std::string> contentLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Splits at CR LF only; a final line without CR LF fails the test and stops the loop, and empty
  // lines are dropped.
  while (start < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(start, end - start);
    // Any CR or LF left inside a line would be a bare line break, which the format does not use.
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "bare line break in: " << line;
    if (!line.empty()) lines.push_back(core::gbkToUtf8(line));
    start = end + 2;
  }
  return lines;
}

TEST_F(WendaTest, BuiltinCopyHoldsTheCourseInItsFormat) {
  const std::string bytes = builtinWenda(kHost);
  ASSERT_FALSE(bytes.empty());
  // Non-ASCII bytes plus a lossless round trip through UTF-8 show the copy is GBK rather than
  // UTF-8.
  EXPECT_FALSE(core::isAscii(bytes));  // GBK, not UTF-8: it must survive a round trip
  EXPECT_EQ(core::utf8ToGbk(core::gbkToUtf8(bytes)), bytes);

  std::vector<std::string> expected;
  for (std::size_t i = 0; i < std::size(kPages); ++i) {
    const std::string n = std::to_string(i + 1);
    const PageRow& row = kPages[i];
    expected.push_back("[p" + n + "]");
    expected.push_back(std::string("mulu=") + row.mulu);
    expected.push_back(std::string("biaoti=") + row.biaoti);
    expected.push_back("neirong1=");  // checked below
    expected.push_back(std::string("tupian1=") + row.tupian1);
    expected.push_back(std::string("tupian_h=") + row.tupian_h);
  }
  // The list section comes last, with p=11, every page in order in mulu, and the host built from
  // kHost.
  expected.insert(expected.end(),
                  {"[list]", "p=11", "mulu=1,2,3,4,5,6,7,8,9,10,11", "host=http://" + kHost + "/"});

  std::vector<std::string> lines = contentLines(bytes);
  ASSERT_EQ(lines.size(), expected.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (expected[i] != "neirong1=") {
      EXPECT_EQ(lines[i], expected[i]);
      continue;
    }
    // Each page has six lines, so i / 6 + 1 gives the page: the first neirong1 line, i = 3, is
    // page 1, and i = 9 is page 2.
    const int page = static_cast<int>(i / 6) + 1;
    const std::string head = "neirong1=page " + std::to_string(page) + " <br>";
    ASSERT_EQ(lines[i].substr(0, head.size()), head) << lines[i];
    const std::string rest = lines[i].substr(head.size());
    if (page >= 2 && page <= 4) {
      // One paragraph after a blank, read back whole by the INI reader.
      EXPECT_GT(rest.size(), 100u) << page;
      EXPECT_EQ(rest[0], ' ');
      EXPECT_EQ(rest.find("<br>"), std::string::npos);
      // substr(9) drops "neirong1=", and the value must stay within 499 GBK bytes.
      EXPECT_LE(core::utf8ToGbk(lines[i].substr(9)).size(), 499u);
    } else {
      EXPECT_EQ(rest, "") << page;
    }
  }
}

// ---------------------------------------------------------------- catalogue set-up

TEST_F(WendaTest, MissingFileIsReleasedBeforeTheListIsRead) {
  // Set to another name first, so the check at the end shows that the read itself sets zhibiao.
  store_.IniBaseName = "wenda";  // whatever it was, the reads leave zhibiao behind
  // No file exists yet, so the built-in copy is written first and the list is read from it.
  const ListSection list = readListSection(store_, kHost);
  EXPECT_TRUE(list.usable);
  EXPECT_EQ(list.pages, "11");
  EXPECT_EQ(list.host, "http://" + kHost + "/");
  EXPECT_EQ(list.items,
            (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
  EXPECT_EQ(core::readFile(path()), builtinWenda(kHost));
  EXPECT_EQ(store_.IniBaseName, "zhibiao");
}

TEST_F(WendaTest, UnusableListIsReplacedByTheBuiltinCopy) {
  struct Case {
    const char* list;
    const char* why;
  };
  // Each case breaks the list in one way: empty p, no host, p not a number, or zero pages.
  const Case cases[] = {
      {"[list]\r\np=\r\nmulu=2,1\r\nhost=http://h/\r\n", "empty p"},
      {"[list]\r\np=4\r\nmulu=2,1\r\n", "no host"},
      {"[list]\r\np=four\r\nmulu=2,1\r\nhost=http://h/\r\n", "p not a number"},
      {"[list]\r\np=0\r\nmulu=2,1\r\nhost=http://h/\r\n", "no pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    write(c.list);
    const ListSection list = readListSection(store_, kHost);
    EXPECT_FALSE(list.usable);
    // The catalogue comes from the repaired file.
    EXPECT_EQ(list.items.size(), 11u);
    EXPECT_EQ(core::readFile(path()), builtinWenda(kHost));
  }
}

TEST_F(WendaTest, CatalogueKeepsItsOrderAndLeavesOutItemsThatNameNoPage) {
  write(
      "[p1]\r\nmulu=一\r\n[p2]\r\nmulu=二\r\n[p3]\r\nmulu=三\r\n"
      "[list]\r\np=3\r\nmulu=3, 1,x,,4,0,2,2.5\r\nhost=http://h/\r\n");
  const ListSection list = readListSection(store_, kHost);
  ASSERT_TRUE(list.usable);
  ASSERT_EQ(list.items.size(), 8u);
  // lastPage("3", 8) is 3, so of "3, 1,x,,4,0,2,2.5" only 3, 1 and 2 name pages: " 1" is trimmed,
  // x, the empty item and 2.5 are no whole numbers, and 4 and 0 fall outside 1 to 3.
  const auto entries = readCatalogue(store_, list.items, lastPage(list.pages, list.items.size()));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].page, 3);
  EXPECT_EQ(entries[0].heading, "三");
  EXPECT_EQ(entries[1].page, 1);
  EXPECT_EQ(entries[2].page, 2);
  EXPECT_EQ(entries[2].heading, "二");
  // No section is made up for the items left out.
  EXPECT_EQ(fileText().find("[p4]"), std::string::npos);
  EXPECT_EQ(fileText().find("[p0]"), std::string::npos);
  EXPECT_EQ(store_.IniBaseName, "zhibiao");
}

// ---------------------------------------------------------------- pages

TEST_F(WendaTest, FirstPageOfTheBuiltinFile) {
  ASSERT_TRUE(writeBuiltinWenda(store_.DataDir, kHost));
  const Page p = readPage(store_, 1);
  EXPECT_EQ(p.heading, " 榕帆开场白");
  EXPECT_EQ(p.title, " 1.1 在股票市场，需要掌握股市的大方向吗？");
  // "page 1 <br>" splits into "page 1 " and an empty piece, each given two leading spaces and CR
  // LF.
  EXPECT_EQ(p.text, "  page 1 \r\n  \r\n");
  EXPECT_TRUE(p.hasBuiltinPicture());
  EXPECT_EQ(p.builtinNumber, 1);
  // Heights are in twips, 15 per pixel: 467 × 15 = 7005, textTop = 7005 + 890 = 7895, and
  // textHeight = 9810 − 7895 = 1915.
  EXPECT_EQ(p.pictureHeight, 7005);
  EXPECT_EQ(p.textTop, 7895);
  EXPECT_EQ(p.textHeight, 1915);
  EXPECT_EQ(store_.IniBaseName, "zhibiao");

  const Page remote = readPage(store_, 8);
  EXPECT_FALSE(remote.builtinPicture);
  EXPECT_EQ(remote.picture, "jijie.gif");
  EXPECT_EQ(remote.pictureHeight, 7500);
  // The remote address is the host followed by img.asp?src= and the picture name.
  EXPECT_EQ(remotePictureUrl("http://" + kHost + "/", remote.picture),
            "http://" + kHost + "/img.asp?src=jijie.gif");
}

TEST_F(WendaTest, PageWithoutSectionReadsAsDefaultsAndLeavesItsKeys) {
  write("[list]\r\np=1\r\nmulu=1\r\nhost=http://h/\r\n");
  const Page p = readPage(store_, 5);
  // Heading and title keep their leading space even when the key is empty.
  EXPECT_EQ(p.heading, " ");
  EXPECT_EQ(p.title, " ");
  EXPECT_EQ(p.text, "");
  EXPECT_FALSE(p.builtinPicture);
  // The section written for page 5 has tupian_h=1000, so 1000 × 15 = 15000 and textTop = 15890,
  // which lies past 9810, giving a height of 0.
  EXPECT_EQ(p.pictureHeight, 15000);
  EXPECT_EQ(p.textTop, 15890);
  EXPECT_EQ(p.textHeight, 0);  // below the frame: no room left, not a negative height
  const std::string text = fileText();
  EXPECT_NE(text.find("[p5]\r\nmulu=\r\nbiaoti=\r\nneirong1=\r\ntupian1=\r\ntupian_h=1000\r\n"),
            std::string::npos)
      << text;
}

TEST(WendaText, SplitsAtLineBreakTags) {
  // Each piece between "<br>" tags becomes a line with two leading spaces and CR LF; empty input
  // gives empty text.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"page 1 <br>", "  page 1 \r\n  \r\n"},
      {"first<br>second", "  first\r\n  second\r\n"},
      {"<br>", "  \r\n  \r\n"},
      {"no break", "  no break\r\n"},
      {"a<BR>b", "  a<BR>b\r\n"},  // the tag is matched as written
  };
  for (const auto& [neirong, text] : cases) EXPECT_EQ(pageText(neirong), text) << neirong;
}

TEST(WendaNumbers, PageNumbersAndPictureNumbers) {
  // The whole string, spaces trimmed, must be an integer with an optional sign that fits in an
  // int; anything else gives no value.
  const std::pair<const char*, std::optional<int>> whole[] = {
      {"12", 12},
      {" 3 ", 3},
      {"+4", 4},
      {"-1", -1},
      {"0", 0},
      {"", std::nullopt},
      {"2.5", std::nullopt},
      {"3页", std::nullopt},
      {"abc", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto& [text, value] : whole) EXPECT_EQ(wholeNumber(text), value) << text;

  // Only leading digits after spaces are read: no digit gives 0, and a value too large for an int
  // clamps to 2147483647.
  const std::pair<const char*, int> leading[] = {
      {"3", 3}, {" 7.png", 7}, {"-2", -2}, {"x3", 0}, {"", 0}, {"99999999999", 2147483647},
  };
  for (const auto& [text, value] : leading) EXPECT_EQ(leadingNumber(text), value) << text;

  // A positive page count is used as is; zero or text falls back to the catalogue length, and with
  // both empty the last page is 1.
  const std::pair<std::string, int> counts[] = {{"11", 11}, {" 4", 4}, {"0", 6}, {"x", 6}};
  for (const auto& [text, last] : counts) EXPECT_EQ(lastPage(text, 6), last) << text;
  EXPECT_EQ(lastPage("", 0), 1);
}

TEST_F(WendaTest, PictureNamesChooseBuiltinOrRemote) {
  struct Case {
    const char* name;
    bool builtin;
    int number;
    bool shown;  // a picture of the image list
  };
  // As these cases show, mylocal2 counts as built-in with number 0, the capitalised Local3 is
  // remote, and only numbers 1 to 8 give a shown picture.
  const Case cases[] = {
      {"local8", true, 8, true},   {"local9", true, 9, false},     {"local0", true, 0, false},
      {"localx", true, 0, false},  {"local3.png", true, 3, true},  {"mylocal2", true, 0, false},
      {"Local3", false, 0, false}, {"jijie.gif", false, 0, false},
  };
  for (const Case& c : cases) {
    write(std::string("[p1]\r\ntupian1=") + c.name + "\r\ntupian_h=300\r\n");
    const Page p = readPage(store_, 1);
    EXPECT_EQ(p.builtinPicture, c.builtin) << c.name;
    EXPECT_EQ(p.builtinNumber, c.number) << c.name;
    EXPECT_EQ(p.hasBuiltinPicture(), c.shown) << c.name;
    // Every case sets tupian_h=300, and 300 × 15 = 4500.
    EXPECT_EQ(p.pictureHeight, 4500) << c.name;
  }
}

}  // namespace
}  // namespace rongfan::academy
