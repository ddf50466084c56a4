#include "login_limiter.h"

#include <algorithm>

namespace rongfan::service {
namespace {

std::string phoneKey(const std::string& phone) { return "phone " + phone; }
std::string addressKey(const std::string& address) { return "address " + address; }

}  // namespace

LoginLimiter::LoginLimiter(std::size_t limit, Clock::duration window, std::size_t maxTracked)
    : limit_(std::max<std::size_t>(limit, 1)), window_(window), maxTracked_(maxTracked) {}

bool LoginLimiter::underLimit(const std::string& key, Clock::time_point now) {
  const auto it = failures_.find(key);
  if (it == failures_.end()) return true;
  Failures& times = it->second;
  while (!times.empty() && now - times.front() >= window_) times.pop_front();
  if (times.empty()) {
    failures_.erase(it);
    return true;
  }
  return times.size() < limit_;
}

bool LoginLimiter::allowed(const std::string& phone, const std::string& address,
                           Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Both are evaluated, so that both drop their expired failures.
  const bool phoneOk = underLimit(phoneKey(phone), now);
  const bool addressOk = underLimit(addressKey(address), now);
  return phoneOk && addressOk;
}

void LoginLimiter::add(const std::string& key, Clock::time_point now) {
  Failures& times = failures_[key];
  times.push_back(now);
  // Only the newest `limit` failures decide anything.
  while (times.size() > limit_) times.pop_front();
}

void LoginLimiter::forgetExpired(Clock::time_point now) {
  for (auto it = failures_.begin(); it != failures_.end();) {
    if (it->second.empty() || now - it->second.back() >= window_) {
      it = failures_.erase(it);
    } else {
      ++it;
    }
  }
}

void LoginLimiter::recordFailure(const std::string& phone, const std::string& address,
                                 Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (failures_.size() + 2 > maxTracked_) {
    forgetExpired(now);
    // Still full: a flood of distinct numbers. Start afresh rather than grow;
    // the address key of the flood comes back with the next failure.
    if (failures_.size() + 2 > maxTracked_) failures_.clear();
  }
  add(phoneKey(phone), now);
  add(addressKey(address), now);
}

void LoginLimiter::recordSuccess(const std::string& phone) {
  std::lock_guard lock(mutex_);
  failures_.erase(phoneKey(phone));
}

}  // namespace rongfan::service
