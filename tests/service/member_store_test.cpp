#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <barrier>
#include <filesystem>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/data_dir.h"
#include "login_limiter.h"
#include "members.h"

namespace rongfan::service {
namespace {

namespace fs = std::filesystem;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "member_store_XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(MemberStore, ImportsTheTextFormatOnceSoLaterChangesStay) {
  TempDir dir;
  const std::string text = dir.path + "/members.txt";
  ASSERT_TRUE(core::writeFileAtomically(text,
                                        "\xEF\xBB\xBF# phone\tpassword\temail\r\n"
                                        "13800000000\tsecret\ta@b.cn\r\n"
                                        "13800000000\tsecond line of the same number\r\n"
                                        "not a member line\n"
                                        "\n"
                                        "13900000000\t榕帆2013\n"
                                        "13700000000\t\n"));
  MemberStore store(dir.path + "/members.db");
  EXPECT_EQ(store.importText(text), 3u);

  struct Login {
    const char* phone;
    const char* password;
    LoginCheck result;
  };
  const Login logins[] = {
      {"13800000000", "secret", LoginCheck::Success},
      {"13800000000", "second line of the same number", LoginCheck::WrongPassword},
      {"13900000000", "榕帆2013", LoginCheck::Success},
      {"13700000000", "", LoginCheck::Success},  // an empty password is a password
      {"13700000000", "x", LoginCheck::WrongPassword},
      {"not a member line", "", LoginCheck::NotRegistered},
  };
  for (const Login& l : logins) {
    SCOPED_TRACE(std::string(l.phone) + " / " + l.password);
    EXPECT_EQ(store.checkLogin(l.phone, l.password), l.result);
  }
  EXPECT_EQ(store.find("13800000000")->email, "a@b.cn");
  EXPECT_EQ(store.find("13900000000")->email, "");

  // A later start imports the file again: the changed password stays, a
  // member added to the file since is added.
  ASSERT_EQ(store.changePassword("13800000000", "secret", "A@b.CN", "new one"),
            PasswordChange::Changed);
  ASSERT_TRUE(core::writeFileAtomically(text, *core::readFile(text) + "13600000000\tp\n"));
  MemberStore reopened(dir.path + "/members.db");
  EXPECT_EQ(reopened.importText(text), 1u);
  EXPECT_EQ(reopened.checkLogin("13800000000", "new one"), LoginCheck::Success);
  EXPECT_EQ(reopened.checkLogin("13800000000", "secret"), LoginCheck::WrongPassword);
  EXPECT_EQ(reopened.checkLogin("13600000000", "p"), LoginCheck::Success);

  EXPECT_THROW(reopened.importText(dir.path + "/missing.txt"), MemberStoreError);
}

TEST(MemberStore, DatabaseAndItsFoldersArePrivateAndNothingElseIsWritten) {
  TempDir dir;
  const mode_t previous = ::umask(022);
  const std::string db = dir.path + "/a/b/members.db";
  {
    MemberStore store(db);
    ASSERT_TRUE(store.add({"13800000000", "secret", ""}));
    ASSERT_EQ(store.changePassword("13800000000", "secret", "", "next"), PasswordChange::Changed);
    EXPECT_EQ(modeOf(dir.path + "/a"), 0700u);
    EXPECT_EQ(modeOf(dir.path + "/a/b"), 0700u);
    for (const char* suffix : {"", "-wal", "-shm"}) {
      EXPECT_EQ(modeOf(db + suffix), 0600u) << suffix;
    }
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path + "/a/b")) {
      names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"members.db", "members.db-wal", "members.db-shm"}));
  }
  // A database that others could read is made private when opened.
  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  MemberStore reopened(db);
  EXPECT_EQ(modeOf(db), 0600u);
  EXPECT_EQ(reopened.checkLogin("13800000000", "next"), LoginCheck::Success);
  ::umask(previous);
}

// Two changes from the same old password at once: the second must not land
// over the first (it verified a password that is no longer the member's).
TEST(MemberStore, OfTwoChangesFromOneOldPasswordOnlyOneLands) {
  TempDir dir;
  MemberStore store(dir.path + "/members.db");
  ASSERT_TRUE(store.add({"13800000000", "p0", ""}));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string old = round == 0 ? "p0" : "current";
    std::barrier ready(2);
    PasswordChange results[2];
    auto change = [&](int i) {
      ready.arrive_and_wait();
      results[i] = store.changePassword("13800000000", old, "", "new" + std::to_string(i));
    };
    std::thread a(change, 0);
    std::thread b(change, 1);
    a.join();
    b.join();
    const int winner = results[0] == PasswordChange::Changed ? 0 : 1;
    EXPECT_EQ(results[winner], PasswordChange::Changed);
    EXPECT_EQ(results[1 - winner], PasswordChange::WrongPassword);
    EXPECT_EQ(store.checkLogin("13800000000", "new" + std::to_string(winner)), LoginCheck::Success);
    EXPECT_EQ(store.checkLogin("13800000000", "new" + std::to_string(1 - winner)),
              LoginCheck::WrongPassword);
    ASSERT_EQ(store.changePassword("13800000000", "new" + std::to_string(winner), "", "current"),
              PasswordChange::Changed);
  }
}

TEST(LoginLimiter, CountsFailuresPerPhoneAndPerAddressWithinTheWindow) {
  using namespace std::chrono_literals;
  using Outcome = LoginLimiter::Outcome;
  LoginLimiter limiter(3, 60s);
  const auto t0 = LoginLimiter::Clock::time_point{} + 1h;
  // An attempt that begins (true) or not, and ends as told.
  const auto attempt = [&](const std::string& phone, const std::string& address,
                           LoginLimiter::Clock::time_point at, Outcome outcome) {
    if (!limiter.begin(phone, address, at)) return false;
    limiter.end(phone, address, at, outcome);
    return true;
  };
  const auto fail = [&](const std::string& phone, const std::string& address, auto at) {
    return attempt(phone, address, at, Outcome::Failed);
  };
  const auto mayTry = [&](const std::string& phone, const std::string& address, auto at) {
    return attempt(phone, address, at, Outcome::Neutral);
  };

  // Three failures of one number from three addresses lock the number only.
  for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"}) {
    ASSERT_TRUE(fail("138", address, t0));
  }
  EXPECT_FALSE(mayTry("138", "10.0.0.9", t0 + 1s));
  EXPECT_TRUE(mayTry("139", "10.0.0.1", t0 + 1s));
  // The window slides: the number is free once its failures are a minute old.
  EXPECT_FALSE(mayTry("138", "10.0.0.9", t0 + 59s));
  EXPECT_TRUE(mayTry("138", "10.0.0.9", t0 + 60s));

  // Three failures from one address on three numbers lock the address, for
  // every number.
  const auto t1 = t0 + 10min;
  for (const char* phone : {"1", "2", "3"}) ASSERT_TRUE(fail(phone, "10.0.0.5", t1));
  EXPECT_FALSE(mayTry("4", "10.0.0.5", t1));
  EXPECT_TRUE(mayTry("4", "10.0.0.6", t1));
  // A good login clears its number's count, not the address's; neutral
  // attempts count for nothing.
  ASSERT_TRUE(fail("7", "10.0.0.8", t1));
  ASSERT_TRUE(fail("7", "10.0.0.8", t1));
  ASSERT_TRUE(attempt("7", "10.0.0.8", t1 + 1s, Outcome::Succeeded));
  ASSERT_TRUE(fail("7", "10.0.0.9", t1 + 2s));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(mayTry("7", "10.0.0.10", t1 + 2s));
  EXPECT_TRUE(fail("7", "10.0.0.10", t1 + 2s));  // its second failure within the window
  ASSERT_TRUE(fail("8", "10.0.0.8", t1 + 3s));   // the address's third
  EXPECT_FALSE(mayTry("9", "10.0.0.8", t1 + 3s));

  // Attempts under way count: with three under way on one number a fourth
  // waits, and begins once one of them ends without failing; it is refused
  // when they all fail.
  const auto t2 = t0 + 20min;
  const auto underWay = [&](const char* phone) {
    for (const char* address : {"10.0.1.1", "10.0.1.2", "10.0.1.3"}) {
      ASSERT_TRUE(limiter.begin(phone, address, t2));
    }
    EXPECT_FALSE(limiter.begin(phone, "10.0.1.4", t2, 0ms));
  };
  const auto waitingFourth = [&](const char* phone) {
    return std::async(std::launch::async, [&, phone] {
      return limiter.begin(phone, "10.0.1.4", t2, 20s);
    });
  };
  underWay("5");
  std::future<bool> fourth = waitingFourth("5");
  limiter.end("5", "10.0.1.1", t2, Outcome::Failed);
  limiter.end("5", "10.0.1.2", t2, Outcome::Failed);
  EXPECT_EQ(fourth.wait_for(100ms), std::future_status::timeout);
  limiter.end("5", "10.0.1.3", t2, Outcome::Neutral);
  EXPECT_TRUE(fourth.get());
  limiter.end("5", "10.0.1.4", t2, Outcome::Neutral);

  underWay("6");
  fourth = waitingFourth("6");
  for (const char* address : {"10.0.1.1", "10.0.1.2", "10.0.1.3"}) {
    limiter.end("6", address, t2, Outcome::Failed);
  }
  EXPECT_FALSE(fourth.get());
}

}  // namespace
}  // namespace rongfan::service
