#pragma once

#include <chrono>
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
// An attempt counts as a failure from its start and is taken back at its end
// unless it failed: attempts sent at once cannot all pass the check before
// the first of them has failed.
//
// Times are passed in, so that the window can be tested without waiting.
class LoginLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  LoginLimiter(std::size_t limit, Clock::duration window, std::size_t maxTracked = 100000);

  // Starts an attempt at `now`: false (and nothing counted) when this phone
  // number or this address may not try now.
  bool begin(const std::string& phone, const std::string& address, Clock::time_point now);

  enum class Outcome {
    Failed,     // stays counted
    Succeeded,  // taken back, and the number's count cleared (a good login)
    Neutral,    // taken back (an answer that proved nothing either way)
  };
  // Ends the attempt begun at `started`.
  void end(const std::string& phone, const std::string& address, Clock::time_point started,
           Outcome outcome);

 private:
  using Failures = std::deque<Clock::time_point>;

  bool underLimit(const std::string& key, Clock::time_point now);
  void add(const std::string& key, Clock::time_point now);
  void takeBack(const std::string& key, Clock::time_point started);
  void forgetExpired(Clock::time_point now);

  std::size_t limit_;
  Clock::duration window_;
  std::size_t maxTracked_;  // keys kept at most; a flood of new keys cannot grow memory
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> failures_;
};

}  // namespace rongfan::service
