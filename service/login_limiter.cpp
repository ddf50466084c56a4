#include "login_limiter.h"

#include <algorithm>
#include <iterator>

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

bool LoginLimiter::begin(const std::string& phone, const std::string& address,
                        Clock::time_point now) {
  std::lock_guard lock(mutex_);
  // Both are evaluated, so that both drop their expired failures.
  const bool phoneOk = underLimit(phoneKey(phone), now);
  const bool addressOk = underLimit(addressKey(address), now);
  if (!phoneOk || !addressOk) return false;
  if (failures_.size() + 2 > maxTracked_) {
    forgetExpired(now);
    // Still full: a flood of distinct numbers. Start afresh rather than grow;
    // the address key of the flood comes back with the next failure.
    if (failures_.size() + 2 > maxTracked_) failures_.clear();
  }
  add(phoneKey(phone), now);
  add(addressKey(address), now);
  return true;
}

void LoginLimiter::takeBack(const std::string& key, Clock::time_point started) {
  const auto it = failures_.find(key);
  if (it == failures_.end()) return;
  Failures& times = it->second;
  const auto found = std::find(times.rbegin(), times.rend(), started);
  if (found != times.rend()) times.erase(std::next(found).base());
  if (times.empty()) failures_.erase(it);
}

void LoginLimiter::end(const std::string& phone, const std::string& address,
                       Clock::time_point started, Outcome outcome) {
  if (outcome == Outcome::Failed) return;
  std::lock_guard lock(mutex_);
  takeBack(addressKey(address), started);
  if (outcome == Outcome::Succeeded) {
    failures_.erase(phoneKey(phone));
  } else {
    takeBack(phoneKey(phone), started);
  }
}

}  // namespace rongfan::service
