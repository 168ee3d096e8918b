/*
 * Walks the line one grapheme at a time, adding characters to the current word and cutting at
 * unquoted spaces; quote marks open and close quotes but never enter a word.
 */
#include "shell/tokenizer.hpp"

#include <optional>

#include "client/text/text.hpp"

namespace shell {

std::vector<std::string> splitShellLine(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  std::optional<std::string> quote;
  for (const std::string &c : text::graphemes(line)) {
    if (quote) {
      // Only the mark that opened the quote closes it, so 'a"b' gives the single word a"b.
      if (c == *quote)
        quote.reset();
      else
        word += c;
    } else if (c == "\"" || c == "'") {
      quote = c;
    } else if (c == " ") {
      if (!word.empty())
        words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty())
    words.push_back(std::move(word));
  return words;
}

} // namespace shell
