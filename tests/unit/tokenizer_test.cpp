/*
 * Checks how shell::splitShellLine cuts a line into words. Single and double quotes group text and
 * join with whatever touches them, and empty or unmatched quotes raise no error. Only plain spaces
 * separate words, and backslashes stay literal.
 */
#include <gtest/gtest.h>

#include "shell/tokenizer.hpp"

namespace {

using Words = std::vector<std::string>;

TEST(SplitShellLine, QuotesAndSpaces) {
  const std::vector<std::pair<std::string, Words>> rows = {
      {"list", {"list"}},
      {"start \"my vm\"", {"start", "my vm"}},
      {"a\"b c\"d", {"ab cd"}},
      {"'say \"hi\"'", {"say \"hi\""}},
      {"\"it's\"", {"it's"}},
      {"\"unterminated words", {"unterminated words"}},
      {"  a   b  ", {"a", "b"}},
      {"a \"\" b", {"a", "b"}},
      {"\"\"", {}},
      {"''", {}},
      {"", {}},
      {"list\t--format json", {"list\t--format", "json"}},
      {"C:\\path\\ x", {"C:\\path\\", "x"}},
      {"start 'caf\xc3\xa9 vm'", {"start", "caf\xc3\xa9 vm"}},
      // A quote with a combining mark is another character, not a quote.
      {"a\"\xcc\x81 b", {"a\"\xcc\x81", "b"}},
      {"a\xc2\xa0"
       "b",
       {"a\xc2\xa0"
        "b"}},
  };
  // SCOPED_TRACE names the input line in any failure.
  for (const auto &[line, words] : rows) {
    SCOPED_TRACE(line);
    EXPECT_EQ(shell::splitShellLine(line), words);
  }
}

} // namespace
