/*
 * Runs libsodium password hashing and verification while bounding how many run at once. Each call
 * makes sure libsodium is initialised, then holds a HashSlot, which enters the shared HashGate
 * when built and leaves it when destroyed, so the slot is freed even if the work throws.
 */
#include "password_hash.h"

#include <sodium.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace rongfan::service {
namespace {

// Bounds the hashes that run at once (each holds kHashMemoryBytes), and lets
// waiters in by their order of arrival, so that in a burst of logins no one
// waits much longer than the burst takes.
class HashGate {
 public:
  explicit HashGate(unsigned slots) : slots_(slots) {}

  void enter() {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    // Entry waits until this ticket is next and a slot is free, so arrivals get in strictly in
    // ticket order.
    turn_.wait(lock, [&] { return ticket == nextServed_ && active_ < slots_; });
    ++nextServed_;
    ++active_;
    turn_.notify_all();
  }
  void leave() {
    {
      std::lock_guard lock(mutex_);
      --active_;
    }
    turn_.notify_all();
  }

 private:
  const unsigned slots_;
  std::mutex mutex_;
  std::condition_variable turn_;
  std::uint64_t nextTicket_ = 0;
  std::uint64_t nextServed_ = 0;
  unsigned active_ = 0;
};

HashGate& hashGate() {
  // hardware_concurrency may report 0, so the count is clamped to between 2 and 16.
  static HashGate gate(std::clamp(std::thread::hardware_concurrency(), 2u, 16u));
  return gate;
}

class HashSlot {
 public:
  HashSlot() { hashGate().enter(); }
  ~HashSlot() { hashGate().leave(); }
  HashSlot(const HashSlot&) = delete;
  HashSlot& operator=(const HashSlot&) = delete;
};

void initialiseSodium() {
  // sodium_init returns 1 when already initialised, so any non-negative result counts as ready.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace

std::string hashPassword(std::string_view password) {
  initialiseSodium();
  char out[crypto_pwhash_STRBYTES];
  int result = 0;
  {
    HashSlot slot;
    result =
        crypto_pwhash_str(out, password.data(), password.size(), kHashOpsLimit, kHashMemoryBytes);
  }
  if (result != 0) throw std::runtime_error("out of memory while hashing a password");
  return out;
}

bool verifyPassword(const std::string& hash, std::string_view password) {
  initialiseSodium();
  // A string too long to be a hash string is refused without taking a slot.
  if (hash.size() >= crypto_pwhash_STRBYTES) return false;
  HashSlot slot;
  return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace rongfan::service
