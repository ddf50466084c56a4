/*
 * Keeps, under one mutex, per-key records of recent failure times and attempts under way, where
 * each attempt touches two keys: its phone key and its address key. begin checks both keys with
 * room, queues the caller in waiting_ and blocks on ended_ until it is the earliest waiter with
 * room, its real-time deadline passes, or a key reaches the limit; only then is the attempt
 * counted as under way on both keys. end records the outcome on both keys through finish and wakes
 * the waiters; it is meant to follow a begin that returned true, with the same phone, address and
 * start time. An entry is erased once it has no failure inside the window and nothing under way,
 * and makeRoom bounds the number of entries by maxTracked.
 */
#include "login_limiter.h"

#include <algorithm>

namespace rongfan::service {
namespace {

// The prefixes keep a phone number and an address with the same text in separate entries; finish
// tells a phone key by its "phone " prefix.
std::string phoneKey(const std::string& phone) { return "phone " + phone; }
std::string addressKey(const std::string& address) { return "address " + address; }

}  // namespace

// A limit of 0 is raised to 1, since with 0 failures every attempt would already meet the limit
// and be refused.
LoginLimiter::LoginLimiter(std::size_t limit, Clock::duration window, std::size_t maxTracked)
    : limit_(std::max<std::size_t>(limit, 1)), window_(window), maxTracked_(maxTracked) {}

// Pops failures at least window_ old from the front, which works because they are kept oldest
// first, so reading a count also prunes. Example: window 10 min, failures at 0 and 7 min, now 12
// min: the first is dropped and the count is 1.
std::size_t LoginLimiter::failuresAt(const std::string& key, Clock::time_point now) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return 0;
  auto& failures = it->second.failures;
  while (!failures.empty() && now - failures.front() >= window_) failures.pop_front();
  if (failures.empty() && it->second.underWay == 0) {
    entries_.erase(it);
    return 0;
  }
  return failures.size();
}

std::size_t LoginLimiter::underWay(const std::string& key) const {
  const auto it = entries_.find(key);
  return it == entries_.end() ? 0 : it->second.underWay;
}

// Called with the lock held, just before begin may add two new keys, hence the +2. The first pass
// keeps anything under way or with a failure inside the window; the second drops every entry with
// nothing under way.
void LoginLimiter::makeRoom(Clock::time_point now) {
  if (entries_.size() + 2 <= maxTracked_) return;
  const auto idle = [&](const Entry& e, bool evenWithFailures) {
    return e.underWay == 0 &&
           (evenWithFailures || e.failures.empty() || now - e.failures.back() >= window_);
  };
  std::erase_if(entries_, [&](const auto& kv) { return idle(kv.second, false); });
  // Still full: a flood of distinct numbers. Start afresh rather than grow;
  // the address key of the flood comes back with the next failure.
  if (entries_.size() + 2 > maxTracked_) {
    std::erase_if(entries_, [&](const auto& kv) { return idle(kv.second, true); });
  }
}

// Example: limit 3, phone key with 1 failure and 2 under way: 1+2 >= 3 gives 0; an address key
// with 3 failures gives -1 at once.
int LoginLimiter::room(const std::string (&keys)[2], Clock::time_point now) {
  int result = 1;
  for (const std::string& key : keys) {
    const std::size_t failed = failuresAt(key, now);
    if (failed >= limit_) return -1;
    if (failed + underWay(key) >= limit_) result = 0;
  }
  return result;
}

bool LoginLimiter::begin(const std::string& phone, const std::string& address,
                         Clock::time_point now, std::chrono::milliseconds wait) {
  // self lives on this stack frame; waiting_ holds its address only until leave removes it on
  // every way out.
  const Waiter self{{phoneKey(phone), addressKey(address)}, now};
  const auto deadline = Clock::now() + wait;
  std::unique_lock lock(mutex_);
  waiting_.push_back(&self);
  const auto leave = [&] { waiting_.erase(std::find(waiting_.begin(), waiting_.end(), &self)); };
  for (;;) {
    const int mine = room(self.keys, now);
    if (mine < 0) {
      leave();
      return false;
    }
    // Only the earliest of the waiters that have room begins.
    bool first = mine > 0;
    // first stays true only while each earlier waiter has no room, so the scan stops at self or at
    // the first earlier waiter that could begin.
    for (const Waiter* other : waiting_) {
      if (!first || other == &self) break;
      first = room(other->keys, other->now) <= 0;
    }
    if (first) break;
    if (ended_.wait_until(lock, deadline) == std::cv_status::timeout) {
      leave();
      // Leaving changes the queue the other waiters scan, so they look again.
      ended_.notify_all();
      return false;
    }
  }
  leave();
  makeRoom(now);
  for (const std::string& key : self.keys) ++entries_[key].underWay;
  // The next waiter may have room too.
  ended_.notify_all();
  return true;
}

void LoginLimiter::finish(const std::string& key, Clock::time_point started, Outcome outcome) {
  const auto it = entries_.find(key);
  if (it == entries_.end()) return;  // dropped by a flood meanwhile
  Entry& entry = it->second;
  if (entry.underWay > 0) --entry.underWay;
  if (outcome == Outcome::Failed) {
    // Attempts can end out of start order, so the failure goes in its sorted place: failures 10
    // and 30 with started 20 give 10, 20, 30.
    entry.failures.insert(std::upper_bound(entry.failures.begin(), entry.failures.end(), started),
                          started);
    // Only the newest `limit` failures decide anything.
    while (entry.failures.size() > limit_) entry.failures.pop_front();
  } else if (outcome == Outcome::Succeeded && key.starts_with("phone ")) {
    entry.failures.clear();
  }
  if (entry.failures.empty() && entry.underWay == 0) entries_.erase(it);
}

void LoginLimiter::end(const std::string& phone, const std::string& address,
                       Clock::time_point started, Outcome outcome) {
  {
    // Both keys are finished under one lock, so no waiter sees one key updated and not the other.
    std::lock_guard lock(mutex_);
    finish(phoneKey(phone), started, outcome);
    finish(addressKey(address), started, outcome);
  }
  ended_.notify_all();
}

}  // namespace rongfan::service
