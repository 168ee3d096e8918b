/*
 * Splits UTF-8 text into user-perceived characters with ICU's root-locale character break
 * iterator, falling back to one code point per piece when that iterator can't be created. It also
 * trims tabs and space separators from both ends of UTF-8 text by stepping over code points with
 * ICU's UTF-8 macros.
 */
#include "shell/characters.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace shell {

std::vector<std::string> characters(std::string_view utf8) {
  std::vector<std::string> out;
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    // Without break rules every code point stands alone.
    for (int32_t i = 0; i < s.length(); i = s.moveIndex32(i, 1)) {
      std::string c;
      icu::UnicodeString(s, i, s.moveIndex32(i, 1) - i).toUTF8String(c);
      out.push_back(std::move(c));
    }
    return out;
  }
  it->setText(s);
  // Each pair of neighbouring boundaries bounds one cluster; empty text has no second boundary and
  // gives an empty vector.
  int32_t start = it->first();
  for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
    std::string c;
    icu::UnicodeString(s, start, end - start).toUTF8String(c);
    out.push_back(std::move(c));
  }
  return out;
}

namespace {
bool isSpace(UChar32 c) { return c == '\t' || u_charType(c) == U_SPACE_SEPARATOR; }
} // namespace

std::string trimSpaces(std::string_view utf8) {
  const auto *bytes = reinterpret_cast<const uint8_t *>(utf8.data());
  const auto length = static_cast<int32_t>(utf8.size());
  int32_t begin = 0;
  while (begin < length) {
    int32_t next = begin;
    UChar32 c;
    // An ill-formed sequence decodes to a negative value, which is no space, so trimming stops
    // there.
    U8_NEXT(bytes, next, length, c);
    if (!isSpace(c))
      break;
    begin = next;
  }
  int32_t end = length;
  // `end > begin` keeps the backward scan out of the trimmed front, so all-space text gives an
  // empty string.
  while (end > begin) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (!isSpace(c))
      break;
    end = previous;
  }
  return std::string(utf8.substr(begin, end - begin));
}

} // namespace shell
