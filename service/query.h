#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace rongfan::service {

// Query values as the service reads them, keyed by the lower-cased name (the
// pages of the real site treat names without regard to case). The first of
// repeated names counts.
class Query {
 public:
  // Splits the raw query (the part after "?") at "&" and each pair at its
  // first "=", then decodes the values: "%XX" is the byte XX, a "%" not
  // followed by two hex digits stays as it is, "+" stays "+" (the client
  // sends its values as typed, so a "+" in a password is a plus). The bytes
  // are GBK and are handed out as UTF-8.
  static Query parse(std::string_view rawQuery);

  // No value when the name is absent; "" when it is present without a value.
  std::optional<std::string> value(std::string_view name) const;

 private:
  std::map<std::string, std::string, std::less<>> values_;
};

// "%XX" decoded to bytes, other bytes unchanged.
std::string percentDecode(std::string_view text);

}  // namespace rongfan::service
