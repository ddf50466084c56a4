#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rongfan::service {

// Failed logins counted per phone number and per client address over a
// sliding window. Once either has `limit` failures inside the window, further
// attempts are refused without checking the password, until the oldest
// failure leaves the window. A good login clears its phone number's count but
// not its address's (else one's own account would reset a guesser's count).
//
// Attempts under way count too: no more begin than the failures left below
// the limit allow, so that attempts sent at once cannot all pass before the
// first of them has failed. The others wait for those under way to end (and
// are refused if enough of them failed), rather than being refused at once:
// a burst of good logins from one address is slowed, not turned away. They
// begin in their order of arrival (of those that have room), so that no one
// waits much longer than the burst takes.
//
// Window times are passed in, so that the window can be tested without
// waiting; the wait for attempts under way is in real time.
class LoginLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  LoginLimiter(std::size_t limit, Clock::duration window, std::size_t maxTracked = 100000);

  // Starts an attempt at `now`. False (and nothing counted) when this phone
  // number or this address may not try now, or when the attempts under way
  // still leave no room after `wait`.
  bool begin(const std::string& phone, const std::string& address, Clock::time_point now,
             std::chrono::milliseconds wait = std::chrono::seconds(30));

  enum class Outcome {
    Failed,     // counted as a failure at `started`
    Succeeded,  // a good login: the number's count is cleared
    Neutral,    // an answer that proved nothing either way
  };
  // Ends an attempt that began at `started`.
  void end(const std::string& phone, const std::string& address, Clock::time_point started,
           Outcome outcome);

 private:
  struct Waiter {
    std::string keys[2];
    Clock::time_point now;
  };
  struct Entry {
    std::deque<Clock::time_point> failures;  // within the window, oldest first
    std::size_t underWay = 0;
  };

  // The failures of `key` still inside the window at `now`.
  std::size_t failuresAt(const std::string& key, Clock::time_point now);
  std::size_t underWay(const std::string& key) const;
  // -1: refused (the limit is reached); 0: no room yet; 1: room.
  int room(const std::string (&keys)[2], Clock::time_point now);
  void makeRoom(Clock::time_point now);
  void finish(const std::string& key, Clock::time_point started, Outcome outcome);

  std::size_t limit_;
  Clock::duration window_;
  std::size_t maxTracked_;  // keys kept at most; a flood of new keys cannot grow memory
  std::mutex mutex_;
  std::condition_variable ended_;
  std::unordered_map<std::string, Entry> entries_;
  std::deque<const Waiter*> waiting_;  // in their order of arrival
};

}  // namespace rongfan::service
