/*
 * Measures and repairs UTF-8 text with ICU: both functions first turn the bytes into a
 * UnicodeString; counting then walks its grapheme boundaries, and repairing converts it straight
 * back to UTF-8.
 */
#include "client/text.hpp"

#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

namespace text {

size_t graphemeCount(std::string_view utf8) {
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  // Without a break iterator, code points are counted instead, so "e" followed by a combining
  // accent gives 2 rather than 1.
  if (U_FAILURE(status)) return static_cast<size_t>(s.countChar32());
  it->setText(s);
  size_t n = 0;
  // Each boundary after the first closes one cluster, so empty text yields 0.
  it->first();
  while (it->next() != icu::BreakIterator::DONE) ++n;
  return n;
}

} // namespace text

namespace text {

std::string utf8Lossy(std::string_view bytes) {
  // ICU's converter substitutes U+FFFD for each maximal invalid subpart.
  icu::UnicodeString s = icu::UnicodeString::fromUTF8(
      icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())));
  std::string out;
  s.toUTF8String(out);
  return out;
}

} // namespace text
