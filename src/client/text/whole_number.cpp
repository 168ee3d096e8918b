/*
 * Reads text made of an optional sign and decimal digits, such as "+42" or "-7", as a signed
 * 64-bit number; anything else, spaces included, gives nothing.
 */
#include "client/text/whole_number.hpp"

#include <algorithm>
#include <charconv>

namespace text {

std::optional<int64_t> parseWholeNumber(std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('+') || digits.starts_with('-'))
    digits.remove_prefix(1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // from_chars reads a "-" but no "+".
  const char *begin = text.starts_with('+') ? digits.data() : text.data();
  const char *end = text.data() + text.size();
  int64_t value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value);
  // from_chars reports a value beyond the 64-bit range as an error, so "9223372036854775808" gives
  // nothing.
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

} // namespace text
