#pragma once
// Whole numbers written as text, read strictly.

#include <cstdint>
#include <optional>
#include <string_view>

namespace text {

// An optional sign and then decimal digits, nothing else ("+-5", " 5" and "5.0" are no whole
// number), within the 64-bit range.
std::optional<int64_t> parseWholeNumber(std::string_view text);

} // namespace text
