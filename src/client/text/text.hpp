#pragma once
// Text measured and shaped the way a reader sees it, dates and checked number conversions.
// Every function takes UTF-8; invalid sequences count as (and come out as) U+FFFD.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace text {

// The number of user-perceived characters (extended grapheme clusters).
size_t graphemeCount(std::string_view utf8);

// The user-perceived characters of `utf8`, in order, each as its own UTF-8 text.
std::vector<std::string> graphemes(std::string_view utf8);

// The first `count` user-perceived characters (all of them when there are fewer).
std::string graphemePrefix(std::string_view utf8, size_t count);

// Spaces appended up to `width` user-perceived characters; a longer text is kept whole.
std::string padGraphemes(std::string_view utf8, size_t width);

// Spaces prepended up to `width` user-perceived characters; a longer text is kept whole.
std::string padGraphemesLeft(std::string_view utf8, size_t width);

// The length in UTF-16 code units.
size_t utf16Length(std::string_view utf8);

// The first `units` UTF-16 code units; a surrogate pair cut in half becomes U+FFFD.
std::string utf16Prefix(std::string_view utf8, size_t units);

// Padded with spaces, or cut as `utf16Prefix` does, to exactly `width` UTF-16 code units.
std::string padUtf16(std::string_view utf8, size_t width);

// Full Unicode upper-casing, independent of the locale ("ß" becomes "SS").
std::string toUpper(std::string_view utf8);

// Full Unicode lower-casing, independent of the locale.
std::string toLower(std::string_view utf8);

// Without leading and trailing space separators (Zs) and tabs; line ends stay.
std::string trimWhitespace(std::string_view utf8);

// Without leading and trailing white space and line ends (Zs, Zl, Zp, U+0009-U+000D, U+0085).
std::string trimWhitespaceAndNewlines(std::string_view utf8);

// `bytes` as UTF-8 text, every invalid sequence replaced by U+FFFD.
std::string utf8Lossy(std::string_view bytes);

// `text` with every control character a terminal would act on written as a
// visible escape: C0 controls other than line feed and tab, and DEL, as
// "\x1b"; C1 controls (U+0080 to U+009F) as "\u009b"; a stray byte 0x80 to
// 0x9F outside any UTF-8 sequence as "\x9b". Everything else stays as it is.
std::string escapeControls(std::string_view text);

// A moment to the microsecond. 64 bits of microseconds span every year from 0001 to 9999 with
// room to spare (nanoseconds end in 2262).
using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

// An ISO 8601 internet date-time ("2026-03-01T10:15:30Z", "...+02:00"); with
// `fractionalSeconds` the seconds must carry a fraction (".250"), without it they must not.
// Fraction digits beyond the sixth are dropped.
std::optional<TimePoint> parseInternetDate(std::string_view text, bool fractionalSeconds = false);

// "yyyy-MM-ddTHH:mm:ssZ" in UTC.
std::string formatInternetDate(std::chrono::sys_seconds time);

// "yyyy-MM-dd HH:mm:ss" in the local time zone (TZ).
std::string formatLocalDateTime(std::chrono::sys_seconds time);

// The medium date and short time of the date locale (LC_ALL, LC_TIME or LANG, the first set
// and not empty) in the local time zone, in the proleptic Gregorian calendar where the locale
// uses the Gregorian one ("Mar 1, 2026, 10:15 AM"; with C, POSIX or none set, en_US_POSIX).
std::string formatMediumDateShortTime(std::chrono::sys_seconds time);

// Any system-clock time, a parsed date as well as the clock's own `now()`, is formatted by its
// whole seconds.
template <typename Duration> std::string formatInternetDate(std::chrono::sys_time<Duration> time) {
  return formatInternetDate(std::chrono::floor<std::chrono::seconds>(time));
}

template <typename Duration> std::string formatLocalDateTime(std::chrono::sys_time<Duration> time) {
  return formatLocalDateTime(std::chrono::floor<std::chrono::seconds>(time));
}

template <typename Duration>
std::string formatMediumDateShortTime(std::chrono::sys_time<Duration> time) {
  return formatMediumDateShortTime(std::chrono::floor<std::chrono::seconds>(time));
}

// `value` truncated toward zero, or nothing when that is not a finite 64-bit integer.
std::optional<int64_t> truncateToInt64(double value);

// `value` as an integer when it is whole and within the 64-bit range, else nothing.
std::optional<int64_t> exactInt64(double value);

} // namespace text
