#pragma once
// The user-perceived characters of a line, as the shell's tokenizer and line
// editor see them.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

// `utf8` split into its extended grapheme clusters, in order.
std::vector<std::string> characters(std::string_view utf8);

// `utf8` without leading and trailing tabs and space separators (Zs).
std::string trimSpaces(std::string_view utf8);

} // namespace shell
