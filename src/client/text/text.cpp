#include "client/text/text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/datefmt.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace text {

namespace {

// ICU's converter substitutes U+FFFD for each maximal invalid subpart.
icu::UnicodeString fromUTF8(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(
      icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUTF8(const icu::UnicodeString &s) {
  std::string out;
  s.toUTF8String(out);
  return out;
}

// One character-break iterator per thread: creating one is costly and using one is not
// thread-safe.
icu::BreakIterator *characterBreaks() {
  thread_local std::unique_ptr<icu::BreakIterator> it = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return it.get();
}

// The UTF-16 offsets at which user-perceived characters begin, then the length.
std::vector<int32_t> graphemeBoundaries(const icu::UnicodeString &s) {
  std::vector<int32_t> bounds{0};
  if (icu::BreakIterator *it = characterBreaks()) {
    it->setText(s);
    it->first();
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next())
      bounds.push_back(b);
    static const icu::UnicodeString none;
    it->setText(none); // keep no reference to `s` past its life
    return bounds;
  }
  for (int32_t i = 0; i < s.length(); bounds.push_back(i))
    i = s.moveIndex32(i, 1);
  return bounds;
}

std::string spaces(size_t n) { return std::string(n, ' '); }

bool isBlank(UChar32 c) { return c == 0x09 || u_charType(c) == U_SPACE_SEPARATOR; }

bool isBlankOrNewline(UChar32 c) {
  return isBlank(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

template <typename Pred> std::string trim(std::string_view bytes, Pred strip) {
  std::string s = utf8Lossy(bytes);
  const auto *p = reinterpret_cast<const uint8_t *>(s.data());
  const auto len = static_cast<int32_t>(s.size());
  int32_t begin = 0;
  while (begin < len) {
    int32_t next = begin;
    UChar32 c;
    U8_NEXT(p, next, len, c);
    if (!strip(c))
      break;
    begin = next;
  }
  int32_t end = len;
  while (end > begin) {
    int32_t prev = end;
    UChar32 c;
    U8_PREV(p, begin, prev, c);
    if (!strip(c))
      break;
    end = prev;
  }
  return s.substr(static_cast<size_t>(begin), static_cast<size_t>(end - begin));
}

// Digits at `pos`, exactly `n` of them, as a number.
std::optional<int> digits(std::string_view s, size_t pos, size_t n) {
  if (pos + n > s.size())
    return std::nullopt;
  int v = 0;
  for (size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9')
      return std::nullopt;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}

// The local wall-clock fields of `time` (TZ), or nothing when the C library cannot say.
std::optional<std::tm> localFields(std::chrono::sys_seconds time) {
  const auto t = static_cast<std::time_t>(time.time_since_epoch().count());
  tzset(); // localtime_r need not notice a changed TZ by itself
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr)
    return std::nullopt;
  return tm;
}

// The locale of the date category as the C library would choose it, without our calling
// setlocale (numbers stay with "."): the first of LC_ALL, LC_TIME and LANG that is set and not
// empty; C and POSIX, with any codeset such as C.UTF-8, and none at all give en_US_POSIX,
// whose styles write "Mar 1, 2026, 10:15 AM" (with ICU 72 the space before AM is U+202F
// NARROW NO-BREAK SPACE, as the locale data has it).
std::string dateLocaleName() {
  for (const char *variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char *value = std::getenv(variable);
    if (value == nullptr || *value == '\0')
      continue;
    const std::string_view name(value);
    const std::string_view language = name.substr(0, name.find_first_of(".@"));
    if (language == "C" || language == "POSIX")
      break;
    return std::string(name);
  }
  return "en_US_POSIX";
}

// The medium date and short time formatter of the locale named `name` (a POSIX name such as
// de_DE.UTF-8 is read as ICU reads one), on GMT. A Gregorian calendar is made proleptic:
// ICU's switches to the Julian calendar before October 1582, and dates are written as given.
std::unique_ptr<icu::DateFormat> dateFormat(const std::string &name) {
  std::unique_ptr<icu::DateFormat> made(
      icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                              icu::Locale::createCanonical(name.c_str())));
  if (!made)
    return nullptr;
  std::unique_ptr<icu::Calendar> calendar(made->getCalendar()->clone());
  if (auto *gregorian = dynamic_cast<icu::GregorianCalendar *>(calendar.get())) {
    UErrorCode status = U_ZERO_ERROR;
    gregorian->setGregorianChange(U_DATE_MIN, status);
  }
  calendar->adoptTimeZone(icu::TimeZone::createTimeZone("GMT"));
  made->adoptCalendar(calendar.release());
  return made;
}

} // namespace

size_t graphemeCount(std::string_view utf8) {
  return graphemeBoundaries(fromUTF8(utf8)).size() - 1;
}

std::vector<std::string> graphemes(std::string_view utf8) {
  const icu::UnicodeString s = fromUTF8(utf8);
  const std::vector<int32_t> bounds = graphemeBoundaries(s);
  std::vector<std::string> out;
  out.reserve(bounds.size() - 1);
  for (size_t i = 1; i < bounds.size(); ++i)
    out.push_back(toUTF8(s.tempSubStringBetween(bounds[i - 1], bounds[i])));
  return out;
}

std::string graphemePrefix(std::string_view utf8, size_t count) {
  const icu::UnicodeString s = fromUTF8(utf8);
  const std::vector<int32_t> bounds = graphemeBoundaries(s);
  if (count + 1 >= bounds.size())
    return toUTF8(s);
  return toUTF8(s.tempSubString(0, bounds[count]));
}

std::string padGraphemes(std::string_view utf8, size_t width) {
  const size_t n = graphemeCount(utf8);
  return utf8Lossy(utf8) + (n < width ? spaces(width - n) : "");
}

std::string padGraphemesLeft(std::string_view utf8, size_t width) {
  const size_t n = graphemeCount(utf8);
  return (n < width ? spaces(width - n) : "") + utf8Lossy(utf8);
}

size_t utf16Length(std::string_view utf8) { return static_cast<size_t>(fromUTF8(utf8).length()); }

std::string utf16Prefix(std::string_view utf8, size_t units) {
  icu::UnicodeString s = fromUTF8(utf8);
  if (units >= static_cast<size_t>(s.length()))
    return toUTF8(s);
  const auto n = static_cast<int32_t>(units);
  s.truncate(n);
  if (n > 0 && U16_IS_LEAD(s.charAt(n - 1)))
    s.setCharAt(n - 1, 0xFFFD);
  return toUTF8(s);
}

std::string padUtf16(std::string_view utf8, size_t width) {
  const size_t n = utf16Length(utf8);
  if (n >= width)
    return utf16Prefix(utf8, width);
  return utf8Lossy(utf8) + spaces(width - n);
}

std::string toUpper(std::string_view utf8) {
  return toUTF8(fromUTF8(utf8).toUpper(icu::Locale::getRoot()));
}

std::string toLower(std::string_view utf8) {
  return toUTF8(fromUTF8(utf8).toLower(icu::Locale::getRoot()));
}

std::string trimWhitespace(std::string_view utf8) { return trim(utf8, isBlank); }

std::string trimWhitespaceAndNewlines(std::string_view utf8) {
  return trim(utf8, isBlankOrNewline);
}

std::string utf8Lossy(std::string_view bytes) { return toUTF8(fromUTF8(bytes)); }

namespace {

// The length of the well-formed UTF-8 sequence `s` begins with; 0 when it
// begins with none.
size_t sequenceLength(std::string_view s) {
  const auto lead = static_cast<unsigned char>(s[0]);
  const size_t n = lead < 0x80             ? 1
                   : (lead & 0xE0) == 0xC0 ? 2
                   : (lead & 0xF0) == 0xE0 ? 3
                   : (lead & 0xF8) == 0xF0 ? 4
                                           : 0;
  if (n == 0 || s.size() < n)
    return 0;
  for (size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80)
      return 0;
  return n;
}

} // namespace

std::string escapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  auto escape = [&](std::string_view prefix, unsigned char value) {
    out += prefix;
    out += kHex[value >> 4];
    out += kHex[value & 0xF];
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t n = sequenceLength(text.substr(i));
    if (n == 1 && ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F))
      escape("\\x", c);
    else if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
      escape("\\u00", static_cast<unsigned char>(text[i + 1]));
    else if (n == 0 && c >= 0x80 && c <= 0x9F)
      escape("\\x", c);
    else
      out.append(text.substr(i, n ? n : 1));
    i += n ? n : 1;
  }
  return out;
}

std::optional<TimePoint> parseInternetDate(std::string_view s, bool fractionalSeconds) {
  // yyyy-MM-ddTHH:mm:ss[.f+](Z|+hh:mm|+hhmm)
  using namespace std::chrono;
  const auto year = digits(s, 0, 4), month = digits(s, 5, 2), day = digits(s, 8, 2);
  const auto hour = digits(s, 11, 2), minute = digits(s, 14, 2), second = digits(s, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || s[4] != '-' || s[7] != '-' ||
      s[10] != 'T' || s[13] != ':' || s[16] != ':')
    return std::nullopt;
  const year_month_day date{std::chrono::year{*year}, std::chrono::month{unsigned(*month)},
                            std::chrono::day{unsigned(*day)}};
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;

  size_t pos = 19;
  microseconds fraction{0};
  if (pos < s.size() && s[pos] == '.') {
    if (!fractionalSeconds)
      return std::nullopt;
    size_t end = ++pos;
    while (end < s.size() && s[end] >= '0' && s[end] <= '9')
      ++end;
    if (end == pos)
      return std::nullopt;
    // Microseconds: the first six digits count, the rest are below the resolution.
    int64_t us = 0;
    for (size_t i = 0; i < 6; ++i)
      us = us * 10 + (pos + i < end ? s[pos + i] - '0' : 0);
    fraction = microseconds{us};
    pos = end;
  } else if (fractionalSeconds) {
    return std::nullopt;
  }

  minutes offset{0};
  if (pos < s.size() && s[pos] == 'Z') {
    ++pos;
  } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    const int sign = s[pos] == '-' ? -1 : 1;
    const auto oh = digits(s, pos + 1, 2);
    const bool colon = pos + 3 < s.size() && s[pos + 3] == ':';
    const auto om = digits(s, pos + (colon ? 4 : 3), 2);
    if (!oh || !om || *oh > 23 || *om > 59)
      return std::nullopt;
    offset = minutes{sign * (*oh * 60 + *om)};
    pos += colon ? 6 : 5;
  } else {
    return std::nullopt;
  }
  if (pos != s.size())
    return std::nullopt;

  const auto local = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second};
  return local - offset + fraction;
}

std::string formatInternetDate(std::chrono::sys_seconds time) {
  using namespace std::chrono;
  const auto days = floor<std::chrono::days>(time);
  const year_month_day date{days};
  const hh_mm_ss clock{time - days};
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return buf;
}

std::string formatLocalDateTime(std::chrono::sys_seconds time) {
  const auto tm = localFields(time);
  if (!tm)
    return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm->tm_year + 1900,
                tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
  return buf;
}

std::string formatMediumDateShortTime(std::chrono::sys_seconds time) {
  // The time zone is the C library's (TZ, read afresh each call) rather than ICU's, which is
  // fixed at first use: the local wall-clock time is formatted as if it were GMT.
  thread_local std::string localeName;
  thread_local std::unique_ptr<icu::DateFormat> format;
  if (const std::string name = dateLocaleName(); !format || name != localeName) {
    localeName = name;
    format = dateFormat(name);
  }
  const auto tm = localFields(time);
  if (!format || !tm)
    return "";
  using namespace std::chrono;
  const year_month_day date{std::chrono::year{tm->tm_year + 1900},
                            std::chrono::month{unsigned(tm->tm_mon + 1)},
                            std::chrono::day{unsigned(tm->tm_mday)}};
  const auto wall = sys_days{date} + hours{tm->tm_hour} + minutes{tm->tm_min} + seconds{tm->tm_sec};
  const auto ms = duration_cast<milliseconds>(wall.time_since_epoch()).count();
  icu::UnicodeString out;
  format->format(static_cast<UDate>(ms), out);
  return toUTF8(out);
}

std::optional<int64_t> truncateToInt64(double value) {
  // 2^63 is exact as a double; every double in [-2^63, 2^63) truncates to a valid int64.
  constexpr double limit = 9223372036854775808.0;
  if (!std::isfinite(value))
    return std::nullopt;
  const double t = std::trunc(value);
  if (t < -limit || t >= limit)
    return std::nullopt;
  return static_cast<int64_t>(t);
}

std::optional<int64_t> exactInt64(double value) {
  if (!std::isfinite(value) || std::trunc(value) != value)
    return std::nullopt;
  return truncateToInt64(value);
}

} // namespace text
