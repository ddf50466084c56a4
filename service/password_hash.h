#pragma once

#include <string>
#include <string_view>

namespace rongfan::service {

// Argon2id hashes in the PHC string form of libsodium's crypto_pwhash_str
// ("$argon2id$v=19$m=...,t=...,p=1$salt$hash"). The parameters stand in the
// string, so hashes made with other costs still verify.
//
// Each hash takes kHashMemoryBytes of memory for tens of milliseconds; at
// most a few run at once (about one per processor), so that a burst of
// logins costs waiting time, not memory.
inline constexpr unsigned long long kHashOpsLimit = 2;
inline constexpr std::size_t kHashMemoryBytes = 19u * 1024 * 1024;

// The hash of a password (its UTF-8 bytes), with a fresh random salt.
// Throws std::runtime_error when the memory cannot be had.
std::string hashPassword(std::string_view password);

// True when the password is the one the hash was made from. A malformed hash
// never verifies.
bool verifyPassword(const std::string& hash, std::string_view password);

}  // namespace rongfan::service
