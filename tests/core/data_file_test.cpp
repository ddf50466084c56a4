#include "core/data_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "core/system_text.h"
#include "support/temp_dir.h"

namespace rongfan::core {
namespace {

namespace fs = std::filesystem;

class DataFileTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = dir_ + "/zhibiao.ini"; }

  void touch(const std::string& name, long ageSeconds) const {
    const fs::path p = temp_.path() / name;
    std::ofstream(p) << "partial";
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }

  test::TempDir temp_{"data_file_test"};
  std::string dir_ = temp_.utf8();
  std::string path_;
};

// Another program holds the lock: a writer gives up after its bounded wait
// with a message that says so, readers go on, and the next write succeeds.
TEST_F(DataFileTest, WritersWaitABoundedTimeForTheLockReadersNever) {
  ASSERT_TRUE(replaceDataFile(path_, "old").ok());
  fileops::Status status;
  auto held = fileops::FileLock::acquire(dir_ + "/.zhibiao.ini.lock", {}, status);
  ASSERT_TRUE(held) << status.detail;

  WriteOptions brief;
  brief.lockWait = std::chrono::milliseconds(50);
  const WriteResult blocked = replaceDataFile(path_, "new", brief);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error->english(),
            "cannot write " + path_ + ": locked by another program; try again later");
  EXPECT_EQ(blocked.error->chinese(),
            "无法写入数据文件 " + path_ + "：正被另一个程序写入，请稍后重试");
  EXPECT_EQ(readDataFile(path_).bytes, "old");

  held.reset();
  EXPECT_TRUE(replaceDataFile(path_, "new", brief).ok());
  EXPECT_EQ(readDataFile(path_).bytes, "new");
}

// A reader that holds the file for a moment (on Windows a C runtime stream
// does not let others rename over the file meanwhile) delays a write but
// does not fail it.
TEST_F(DataFileTest, AReaderHoldingTheFileAMomentDoesNotFailAWrite) {
  ASSERT_TRUE(replaceDataFile(path_, "old").ok());
  std::promise<void> opened;
  std::thread reader([&] {
    std::ifstream in(temp_.path() / "zhibiao.ini", std::ios::binary);
    opened.set_value();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
  opened.get_future().wait();
  const WriteResult w = replaceDataFile(path_, "new");
  reader.join();
  EXPECT_TRUE(w.ok()) << (w.error ? w.error->english() : "");
  EXPECT_EQ(readDataFile(path_).bytes, "new");
}

// What killed writers left goes at the next write; what is younger than
// this program may belong to a writer still at work and stays.
TEST_F(DataFileTest, LeftoversOfKilledWritersGoAtTheNextWrite) {
  touch(".zhibiao.ini.12345.tmp", 3600);
  touch(".zhibiao-check-987.ini", 3600);
  touch("..zhibiao-check-987.ini.42.tmp", 3600);
  touch(".wenda.ini.777.tmp", 3600);
  touch(".zhibiao.ini.555.tmp", -3600);  // written after this program started
  touch("notes.tmp", 3600);              // not of our naming
  touch(".zhibiao.ini.bak.tmp", 3600);

  ASSERT_TRUE(replaceDataFile(path_, "data").ok());
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(temp_.path())) {
    names.push_back(pathToUtf8(e.path().filename()));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".zhibiao.ini.555.tmp", ".zhibiao.ini.bak.tmp",
                                             ".zhibiao.ini.lock", "notes.tmp", "zhibiao.ini"}));
}

// A write-back decides from the file as it is under the lock, not from
// what was read before it.
TEST_F(DataFileTest, AnEditSeesTheFileAsItIsWhenItWrites) {
  ASSERT_TRUE(replaceDataFile(path_, "installed by another program").ok());
  std::optional<std::string> seen;
  const WriteResult w = updateDataFile(path_, [&](const std::optional<std::string>& current) {
    seen = current;
    return std::optional<std::string>(*current + "+key");
  });
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(seen, "installed by another program");
  EXPECT_EQ(readDataFile(path_).bytes, "installed by another program+key");

  const WriteResult none =
      updateDataFile(path_, [](const std::optional<std::string>&) { return std::nullopt; });
  EXPECT_EQ(none.outcome, WriteOutcome::Unchanged);
}

}  // namespace
}  // namespace rongfan::core
