#pragma once
// Text measured and shaped the way a reader sees it.

#include <string>
#include <string_view>

namespace text {

// The number of user-perceived characters (extended grapheme clusters).
size_t graphemeCount(std::string_view utf8);

// `bytes` as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string utf8Lossy(std::string_view bytes);

} // namespace text
