/*
 * Tests IniCache, which reads GBK INI files, matches sections and keys without regard to ASCII
 * case, and returns values as UTF-8. When a value is missing or empty, it writes the default back
 * into the file. Most tests run twice, with setAlwaysReload false and true, and both modes must
 * return the same values and leave the same bytes. parseCount shows how often the file was parsed,
 * IniCache::Batch groups reads behind a single disk check, and LocalStore builds its path from
 * DataDir and IniBaseName.
 */
#include "core/ini_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/data_dir.h"
#include "core/gbk.h"
#include "support/temp_dir.h"

namespace rongfan::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

class IniStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = (dir_ / "zhibiao.ini").string(); }

  // Rewrites the file in place (same inode), as an outside editor would.
  static void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string fileBytes(const std::string& path) {
    // A missing file reads as "<no file>", so it never equals any expected bytes, including an
    // empty file.
    return readFile(path).value_or("<no file>");
  }

  // temp_ is declared before dir_, so it is constructed first; dir_ is initialised from its path.
  test::TempDir temp_{"ini_store_test"};
  fs::path dir_ = temp_.path();
  std::string path_;
};

TEST_F(IniStoreTest, FindsValuesWithoutChangingTheFile) {
  // The fixture covers several cases. A key before any header belongs to no section, and an
  // LF-only line is accepted. Trailing blanks and tabs are trimmed, and the first of duplicate
  // keys or sections wins. Headers may be padded and in mixed case, and GBK section names work.
  // Invalid bytes decode as U+FFFD. A key whose trail byte is the ASCII "a" is matched as it
  // stands, not folded. The last line has no newline.
  const std::string fixture =
      "orphan=1\r\n"
      "[yue]\r\n"
      "yn=1to168\r\n"
      "y1=first\n"
      "crlf=v \t\r\n"
      "a=b=c\r\n"
      "dup=first\r\n"
      "dup=second\r\n"
      "no equals sign here\r\n"
      "\r\n"
      "  [ Zhou ]  \r\n"
      "z298=1: 2012-12-4 2: 2269.13\r\n"
      "\t Pad Key \t=  v a l \t\r\n"
      "[yue]\r\n"
      "yn=other\r\n" +
      utf8ToGbk("[说明]\r\nbiaoti=榕帆大盘底部预测\r\n") +
      "bad=\x81 x\xFF\r\n"
      "\xB0\x61=lower trail byte\r\n"
      "last=no newline";
  const struct {
    std::string section, key, expected;
  } cases[] = {
      {"yue", "yN", "1to168"},
      {"YUE", "Y1", "first"},
      {"yue", "crlf", "v"},
      {"yue", "a", "b=c"},
      {"yue", "dup", "first"},
      {"zhou", "Z298", "1: 2012-12-4 2: 2269.13"},
      {"ZHOU", "pad key", "v a l"},
      {"说明", "BIAOTI", "榕帆大盘底部预测"},
      {"说明", "bad", kReplacement + " x" + kReplacement},
      {"说明", gbkToUtf8("\xB0\x61"), "lower trail byte"},
      {"说明", "last", "no newline"},
  };
  for (const bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scanning" : "cached");
    writeBytes(path_, fixture);
    IniCache cache;
    cache.setAlwaysReload(scan);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.section + "/" + c.key);
      EXPECT_EQ(cache.getValue(path_, c.section, c.key, "unused"), c.expected);
    }
    // Every value looked up was present and non-empty, so reading leaves the file untouched.
    EXPECT_EQ(fileBytes(path_), fixture);
  }
}

// A missing key is always written back, even with an empty default. An empty value is replaced
// only when the default is not empty. The new line goes after the section's last key line, ahead
// of any blank and comment lines. A replaced line is rewritten as "Key=v", keeping the key's
// spelling and the line's own line end.
TEST_F(IniStoreTest, EmptyOrMissingValueWritesTheDefaultBack) {
  const struct {
    const char* what;
    std::optional<std::string> before;  // no value: no file, no folder
    std::string section, key, def, after;
  } cases[] = {
      {"missing file", std::nullopt, "yue", "yn", "", "[yue]\r\nyn=\r\n"},
      {"after the section's last key line", "[a]\r\nk=1\r\n\r\n; note\r\n[b]\r\nk=2\r\n", "A",
       "new", "", "[a]\r\nk=1\r\nnew=\r\n\r\n; note\r\n[b]\r\nk=2\r\n"},
      {"right after a header without keys", "[a]\r\n\r\n[b]\r\n", "a", "k", "v",
       "[a]\r\nk=v\r\n\r\n[b]\r\n"},
      {"missing section appended", "[a]\r\nk=1\r\n", "b", "k", "v", "[a]\r\nk=1\r\n[b]\r\nk=v\r\n"},
      {"missing section, no final newline", "[a]\r\nk=1", "b", "k", "",
       "[a]\r\nk=1\r\n[b]\r\nk=\r\n"},
      {"missing key, no final newline", "[a]\r\nk=1", "a", "n", "v", "[a]\r\nk=1\r\nn=v\r\n"},
      {"empty value replaced in place", "x=0\n[a]\n\n  odd line\n  Key \t=  \n[A]\nkey=2\nz=1\r\n",
       "a", "KEY", "v", "x=0\n[a]\n\n  odd line\nKey=v\n[A]\nkey=2\nz=1\r\n"},
      {"empty value, empty default: untouched", "[a]\n  k = \t\nz=1", "a", "K", "",
       "[a]\n  k = \t\nz=1"},
      {"first of duplicate keys", "[a]\r\nk=\r\nk=2\r\n", "a", "k", "v", "[a]\r\nk=v\r\nk=2\r\n"},
      {"first of duplicate sections", "[a]\r\nk=1\r\n[b]\r\n[A]\r\nn=2\r\n", "a", "n", "v",
       "[a]\r\nk=1\r\nn=v\r\n[b]\r\n[A]\r\nn=2\r\n"},
      {"a line without = is no key", "[a]\r\nflag\r\nk=1\r\n", "a", "flag", "v",
       "[a]\r\nflag\r\nk=1\r\nflag=v\r\n"},
      {"a key before any section is in none", "k=1\r\n[a]\r\n", "a", "k", "v",
       "k=1\r\n[a]\r\nk=v\r\n"},
      {"Chinese default written as GBK", utf8ToGbk("[说明]\r\n"), "说明", "标题", "榕帆",
       utf8ToGbk("[说明]\r\n标题=榕帆\r\n")},
      {"a trail byte is no letter", "[a]\r\n\xB0\x61=1\r\n", "a", gbkToUtf8("\xB0\x41"), "v",
       "[a]\r\n\xB0\x61=1\r\n\xB0\x41=v\r\n"},
  };
  int n = 0;
  for (const bool scan : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (scan ? " (scanning)" : " (cached)"));
      // Each case gets a fresh numbered folder, so in the missing-file case both folders are
      // created.
      const fs::path folder = dir_ / std::to_string(++n) / "sub";
      const std::string path = (folder / "zhibiao.ini").string();
      if (c.before) {
        fs::create_directories(folder);
        writeBytes(path, *c.before);
      }
      IniCache cache;
      cache.setAlwaysReload(scan);
      EXPECT_EQ(cache.getValue(path, c.section, c.key, c.def), c.def);
      EXPECT_EQ(fileBytes(path), c.after);
      // The second read finds what the first wrote and changes nothing.
      EXPECT_EQ(cache.getValue(path, c.section, c.key, c.def.empty() ? "" : "other"), c.def);
      EXPECT_EQ(fileBytes(path), c.after);
    }
  }
}

TEST_F(IniStoreTest, ValuesAreCutAt499BytesBetweenCharacters) {
  // Values are cut to 499 bytes, but only between characters. 498 bytes of "x" plus a two-byte GBK
  // character would make 500, so the character is dropped. A 1 MiB value and a 1 MiB key line must
  // not disturb the key after them.
  const std::string huge(std::size_t{1} << 20, 'h');
  const std::string fixture = "[a]\r\ncut=" + std::string(498, 'x') + utf8ToGbk("榕") +
                              "tail\r\n"
                              "full=" +
                              std::string(600, 'f') + "\r\nhuge=" + huge + "\r\n" + huge +
                              "=1\r\n"
                              "after=ok\r\n";
  for (const bool scan : {false, true}) {
    SCOPED_TRACE(scan ? "scanning" : "cached");
    writeBytes(path_, fixture);
    IniCache cache;
    cache.setAlwaysReload(scan);
    EXPECT_EQ(cache.getValue(path_, "a", "cut", ""), std::string(498, 'x'));
    EXPECT_EQ(cache.getValue(path_, "a", "full", ""), std::string(499, 'f'));
    EXPECT_EQ(cache.getValue(path_, "a", "huge", ""), std::string(499, 'h'));
    EXPECT_EQ(cache.getValue(path_, "a", "after", ""), "ok");
    EXPECT_EQ(fileBytes(path_), fixture);
  }
}

TEST_F(IniStoreTest, UnwritableFolderStillReturnsTheDefault) {
  // Tests run as root, who may write anywhere; a file in place of a folder
  // stops even root.
  writeBytes((dir_ / "afile").string(), "x");
  // "afile" is a regular file, so the folders under it cannot be made. The default comes back and
  // the file is untouched.
  const std::string path = (dir_ / "afile" / "sub" / "zhibiao.ini").string();
  for (const bool scan : {false, true}) {
    IniCache cache;
    cache.setAlwaysReload(scan);
    EXPECT_EQ(cache.getValue(path, "yue", "yn", "def"), "def");
    EXPECT_EQ(cache.getValue(path, "yue", "yn", ""), "");
  }
  EXPECT_EQ(fileBytes((dir_ / "afile").string()), "x");
}

// A reparse happens when the size, the modification time or the file's identity changes. Repeated
// reads of an unchanged file parse it once.
TEST_F(IniStoreTest, CacheReparsesOnlyWhenTheFileChanges) {
  writeBytes(path_, "[a]\r\nk=1\r\nn=2\r\n");
  IniCache cache;
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(cache.getValue(path_, "a", "k", ""), "1");
    ASSERT_EQ(cache.getValue(path_, "A", "N", ""), "2");
  }
  EXPECT_EQ(cache.parseCount(), 1u);

  writeBytes(path_, "[a]\r\nk=22\r\n");  // new size
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "22");
  EXPECT_EQ(cache.parseCount(), 2u);

  // Same size and inode; only the modification time moves.
  const auto stamp = fs::last_write_time(path_);
  writeBytes(path_, "[a]\r\nk=33\r\n");
  fs::last_write_time(path_, stamp + 1s);
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "33");
  EXPECT_EQ(cache.parseCount(), 3u);

  // Same size and time; a new file renamed over the old one.
  const std::string other = (dir_ / "other.ini").string();
  writeBytes(other, "[a]\r\nk=44\r\n");
  fs::last_write_time(other, fs::last_write_time(path_));
  fs::rename(other, path_);
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "44");
  EXPECT_EQ(cache.parseCount(), 4u);

  // After removal the default is returned and written into a newly created file.
  fs::remove(path_);
  EXPECT_EQ(cache.getValue(path_, "a", "k", "gone"), "gone");
  EXPECT_EQ(fileBytes(path_), "[a]\r\nk=gone\r\n");
}

// The cache's own write-backs update its parsed copy without a reparse, as parseCount of 1 shows.
TEST_F(IniStoreTest, CacheSeesItsOwnWriteBacks) {
  writeBytes(path_, "[a]\r\nk=1\r\n[b]\r\n");
  IniCache cache;
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "1");
  EXPECT_EQ(cache.getValue(path_, "a", "n", "fresh"), "fresh");
  EXPECT_EQ(cache.getValue(path_, "a", "n", "other"), "fresh");
  EXPECT_EQ(cache.getValue(path_, "a", "m", ""), "");  // goes after "n=fresh"
  EXPECT_EQ(cache.getValue(path_, "a", "m", ""), "");
  EXPECT_EQ(fileBytes(path_), "[a]\r\nk=1\r\nn=fresh\r\nm=\r\n[b]\r\n");
  EXPECT_EQ(cache.parseCount(), 1u);

  writeBytes(path_, "[a]\r\nk=changed\r\n");
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "changed");
}

// Inside a batch only the first read checks the disk. A write-back reads the disk first, so the
// outside change to k is kept and becomes visible.
TEST_F(IniStoreTest, BatchChecksTheFileOnceAndStillSeesItsOwnWrites) {
  writeBytes(path_, "[a]\r\nk=1\r\n");
  IniCache cache;
  {
    IniCache::Batch batch(cache);
    EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "1");
    writeBytes(path_, "[a]\r\nk=22\r\n");  // changed behind the batch's back
    EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "1");
    // A write-back looks at the disk first and keeps the outside change.
    EXPECT_EQ(cache.getValue(path_, "a", "n", "new"), "new");
    EXPECT_EQ(cache.getValue(path_, "a", "n", ""), "new");
    EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "22");
    EXPECT_EQ(fileBytes(path_), "[a]\r\nk=22\r\nn=new\r\n");
  }
  // The next read outside the batch checks the disk again.
  EXPECT_EQ(cache.getValue(path_, "a", "n", ""), "new");
  writeBytes(path_, "[a]\r\nk=333\r\n");
  EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "333");
  {
    IniCache::Batch batch(cache);  // a new batch checks at its first read
    writeBytes(path_, "[a]\r\nk=4444\r\n");
    EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "4444");
  }
}

TEST_F(IniStoreTest, ScanningModeReadsAtEveryCall) {
  writeBytes(path_, "[a]\r\nk=1\r\n");
  IniCache cache;
  cache.setAlwaysReload(true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cache.getValue(path_, "a", "k", ""), "1");
  // Scanning mode parses at every call, so three reads give three parses.
  EXPECT_EQ(cache.parseCount(), 3u);
}

TEST_F(IniStoreTest, LocalStoreUsesTheBaseName) {
  LocalStore store;
  // The file is DataDir followed by IniBaseName and ".ini". The missing folder and key are created
  // with an empty value.
  store.DataDir = withTrailingSeparator((dir_ / "data").string());
  store.IniBaseName = "wenda";
  EXPECT_EQ(store.GetIniValue("a", "k"), "");
  EXPECT_EQ(fileBytes((dir_ / "data" / "wenda.ini").string()), "[a]\r\nk=\r\n");
}

}  // namespace
}  // namespace rongfan::core
