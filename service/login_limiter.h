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
// Times are passed in, so that the window can be tested without waiting.
class LoginLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  LoginLimiter(std::size_t limit, Clock::duration window, std::size_t maxTracked = 100000);

  // False when this phone number or this address may not try now.
  bool allowed(const std::string& phone, const std::string& address, Clock::time_point now);
  void recordFailure(const std::string& phone, const std::string& address, Clock::time_point now);
  void recordSuccess(const std::string& phone);

 private:
  using Failures = std::deque<Clock::time_point>;

  bool underLimit(const std::string& key, Clock::time_point now);
  void add(const std::string& key, Clock::time_point now);
  void forgetExpired(Clock::time_point now);

  std::size_t limit_;
  Clock::duration window_;
  std::size_t maxTracked_;  // keys kept at most; a flood of new keys cannot grow memory
  std::mutex mutex_;
  std::unordered_map<std::string, Failures> failures_;
};

}  // namespace rongfan::service
