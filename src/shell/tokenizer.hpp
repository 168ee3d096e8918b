#pragma once
// Splitting a typed shell line into command-line words.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The words of `line`: separated by spaces, grouped by single or double
// quotes (dropped, also inside a word). There is no escape character, an open
// quote runs to the end of the line, and empty words are never produced.
std::vector<std::string> splitShellLine(std::string_view line);

} // namespace shell
