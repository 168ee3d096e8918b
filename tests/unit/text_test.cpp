/*
 * Checks the text helpers table by table: grapheme splitting and padding, UTF-16 lengths and cuts,
 * full Unicode case mapping, trimming and lossy UTF-8 decoding. It also covers internet date
 * parsing and formatting, local date display, checked double-to-integer conversion and control
 * escaping. Every row pairs an input with the exact expected result, and the decoding helpers are
 * expected to turn invalid UTF-8 into U+FFFD. The local date test sets LANG and each row's time
 * zone through the Environment and TimeZone helpers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "client/text/text.hpp"
#include "environment.hpp"
#include "time_zone.hpp"

namespace {

using namespace std::chrono;

// The UTF-8 encoding of U+FFFD, the replacement character the helpers put in place of invalid
// input.
const std::string fffd = "\xEF\xBF\xBD";

TEST(Text, Graphemes) {
  struct Row {
    std::string in;
    std::vector<std::string> clusters;
  };
  const Row rows[] = {
      {"", {}},
      {"abc", {"a", "b", "c"}},
      {"e\xCC\x81x", {"e\xCC\x81", "x"}},                   // e + combining acute is one character
      {"👨‍👩‍👧!", {"👨‍👩‍👧", "!"}}, // ZWJ family
      {"🇩🇪🇫🇷", {"🇩🇪", "🇫🇷"}},                               // two flags
      {"a\r\nb", {"a", "\r\n", "b"}},                       // CR LF is one character
      {"●─◐·", {"●", "─", "◐", "·"}},                       // table symbols count one each
      {"a\xFF"
       "b",
       {"a", fffd, "b"}}, // invalid byte
      {std::string("a\0b", 3), {"a", std::string(1, '\0'), "b"}},
  };
  // graphemeCount must agree with the number of clusters graphemes returns, including zero for an
  // empty string.
  for (const Row &r : rows) {
    EXPECT_EQ(text::graphemes(r.in), r.clusters) << r.in;
    EXPECT_EQ(text::graphemeCount(r.in), r.clusters.size()) << r.in;
  }
}

TEST(Text, GraphemePrefixAndPadding) {
  struct Row {
    std::string in;
    size_t n;
    std::string prefix, padRight, padLeft;
  };
  const Row rows[] = {
      {"abc", 2, "ab", "abc", "abc"},
      {"abc", 3, "abc", "abc", "abc"},
      {"abc", 5, "abc", "abc  ", "  abc"},
      {"", 2, "", "  ", "  "},
      {"abc", 0, "", "abc", "abc"},
      {"● running", 11, "● running", "● running  ", "  ● running"},
      {"e\xCC\x81"
       "e\xCC\x81"
       "x",
       2,
       "e\xCC\x81"
       "e\xCC\x81",
       "e\xCC\x81"
       "e\xCC\x81"
       "x",
       "e\xCC\x81"
       "e\xCC\x81"
       "x"},
      {"👨‍👩‍👧", 2, "👨‍👩‍👧", "👨‍👩‍👧 ", " 👨‍👩‍👧"},
  };
  // A prefix of n keeps the first n graphemes whole. Padding adds one space per missing grapheme
  // and never cuts. "● running" is nine graphemes, so width 11 adds two spaces. The three-person
  // family counts as one grapheme, so width 2 adds one space.
  for (const Row &r : rows) {
    EXPECT_EQ(text::graphemePrefix(r.in, r.n), r.prefix) << r.in << " " << r.n;
    EXPECT_EQ(text::padGraphemes(r.in, r.n), r.padRight) << r.in << " " << r.n;
    EXPECT_EQ(text::padGraphemesLeft(r.in, r.n), r.padLeft) << r.in << " " << r.n;
  }
}

TEST(Text, UTF16LengthPadAndCut) {
  struct Row {
    std::string in;
    size_t width;
    size_t length;    // utf16Length(in)
    std::string cell; // padUtf16(in, width)
  };
  const Row rows[] = {
      {"abc", 5, 3, "abc  "},
      {"abc", 3, 3, "abc"},
      {"", 3, 0, "   "},
      {"abc", 0, 3, ""},
      {"a-disk-name-of-20-ch", 14, 20, "a-disk-name-of"},
      {"é", 3, 1, "é  "},       // precomposed: one unit
      {"e\xCC\x81", 1, 2, "e"}, // combining mark cut off
      {"★", 5, 1, "★    "},
      {"😀", 3, 2, "😀 "}, // astral: two units
      {"a😀b", 3, 4, "a😀"},
      {"a😀b", 2, 4, "a" + fffd}, // the pair would be split
      {"😀", 1, 2, fffd},
      {"a\xFF", 3, 2, "a" + fffd + " "}, // invalid byte counts as U+FFFD
  };
  // Lengths are in UTF-16 code units: "😀" is a surrogate pair of two units, while a precomposed
  // "é" is one. padUtf16 pads or cuts to exactly width units, as the third check demands. When a
  // cut would split a pair, as in "a😀b" at width 2, the half pair becomes one U+FFFD so the width
  // still holds.
  for (const Row &r : rows) {
    EXPECT_EQ(text::utf16Length(r.in), r.length) << r.in;
    EXPECT_EQ(text::padUtf16(r.in, r.width), r.cell) << r.in << " " << r.width;
    EXPECT_EQ(text::utf16Length(text::padUtf16(r.in, r.width)), r.width) << r.in;
  }
  // utf16Prefix cuts the same way but never pads, so a width beyond the text returns the text
  // whole.
  EXPECT_EQ(text::utf16Prefix("a😀b", 2), "a" + fffd);
  EXPECT_EQ(text::utf16Prefix("a😀b", 9), "a😀b");
}

TEST(Text, CaseMapping) {
  struct Row {
    std::string in, upper, lower;
  };
  const Row rows[] = {
      {"warning", "WARNING", "warning"},
      {"Red", "RED", "red"},
      {"straße", "STRASSE", "straße"}, // full mapping: one letter becomes two
      {"ﬁle", "FILE", "ﬁle"},
      {"ΣΑΣ", "ΣΑΣ", "σας"}, // final sigma
      {"i", "I", "i"},       // no Turkish dotted capital, whatever the locale
      {"İ", "İ", "i\xCC\x87"},
      {"ok 12", "OK 12", "ok 12"},
      {"a\xFF", "A" + fffd, "a" + fffd},
  };
  // Mappings are full and locale-free. "ß" uppercases to "SS", a final capital sigma lowers to
  // "ς", "i" always uppercases to a plain "I", and "İ" lowers to "i" plus a combining dot.
  for (const Row &r : rows) {
    EXPECT_EQ(text::toUpper(r.in), r.upper) << r.in;
    EXPECT_EQ(text::toLower(r.in), r.lower) << r.in;
  }
}

TEST(Text, Trimming) {
  struct Row {
    std::string in, blanks, blanksAndNewlines;
  };
  const Row rows[] = {
      {"  vm1\t", "vm1", "vm1"},
      {"vm 1", "vm 1", "vm 1"},
      {"", "", ""},
      {" \t ", "", ""},
      {"\xC2\xA0vm\xE3\x80\x80", "vm", "vm"},     // no-break space, ideographic space
      {"\xE2\x80\xAFvm\xE2\x80\x8A", "vm", "vm"}, // narrow no-break, hair space
      {"\nvm\r\n", "\nvm\r\n", "vm"},             // line ends are not blanks
      {" \n vm \n ", "\n vm \n", "vm"},
      {"\xC2\x85vm\xE2\x80\xA8", "\xC2\x85vm\xE2\x80\xA8", "vm"}, // NEL, line separator
      {"\xE2\x80\x8Bvm", "\xE2\x80\x8Bvm", "\xE2\x80\x8Bvm"},     // zero-width space is no Zs
      {"\vvm\f", "\vvm\f", "vm"},
  };
  // trimWhitespace strips only horizontal blanks: space, tab and Unicode space separators such as
  // no-break and ideographic space. It leaves CR, LF, vertical tab, form feed, NEL and the line
  // separator, which the second helper strips too. A zero-width space is in neither set.
  for (const Row &r : rows) {
    EXPECT_EQ(text::trimWhitespace(r.in), r.blanks) << r.in;
    EXPECT_EQ(text::trimWhitespaceAndNewlines(r.in), r.blanksAndNewlines) << r.in;
  }
}

TEST(Text, LossyDecoding) {
  EXPECT_EQ(text::utf8Lossy("ok"), "ok");
  EXPECT_EQ(text::utf8Lossy("a\xFF"
                            "b"),
            "a" + fffd + "b");
  EXPECT_EQ(text::utf8Lossy(std::string("a\0b", 3)), std::string("a\0b", 3));
  // A truncated sequence becomes a single U+FFFD. Each byte of an encoded surrogate, which UTF-8
  // forbids, becomes its own U+FFFD.
  EXPECT_EQ(text::utf8Lossy("\xE2\x82"), fffd);                   // truncated sequence: one U+FFFD
  EXPECT_EQ(text::utf8Lossy("\xED\xA0\x80"), fffd + fffd + fffd); // encoded surrogate
}

TEST(Text, ParseInternetDate) {
  struct Row {
    std::string in;
    bool fractional;
    std::optional<int64_t> ms; // milliseconds since the epoch
  };
  const Row rows[] = {
      {"2026-03-01T10:15:30Z", false, 1772360130000},
      {"2026-03-01T10:15:30+02:00", false, 1772352930000},
      {"2026-03-01T10:15:30-01:30", false, 1772365530000},
      {"2026-03-01T10:15:30-0130", false, 1772365530000},
      {"2026-03-01T10:15:30+00:00", false, 1772360130000},
      {"2024-02-29T00:00:00Z", false, 1709164800000},
      {"1969-07-20T20:17:40Z", false, -14182940000},
      // every year from 0001 to 9999, far outside what 64-bit nanoseconds hold
      {"0001-01-01T00:00:00Z", false, -62135596800000},
      {"1600-02-29T12:00:00Z", false, -11670955200000},
      {"2300-01-01T00:00:00Z", false, 10413792000000},
      {"9999-12-31T23:59:59Z", false, 253402300799000},
      {"9999-12-31T23:59:59-23:59", false, 253402387139000},
      {"0001-01-01T00:00:00+23:59", false, -62135683140000},
      {"9999-12-31T23:59:59.999999999Z", true, 253402300799999},
      {"2026-03-01T10:15:30.250Z", true, 1772360130250},
      {"2026-03-01T10:15:30.2Z", true, 1772360130200},
      {"2026-03-01T10:15:30.250+02:00", true, 1772352930250},
      // whole seconds only, or a fraction required
      {"2026-03-01T10:15:30.250Z", false, std::nullopt},
      {"2026-03-01T10:15:30Z", true, std::nullopt},
      {"2026-03-01T10:15:30.Z", true, std::nullopt},
      // not the internet profile
      {"", false, std::nullopt},
      {"2026-03-01 10:15:30Z", false, std::nullopt},
      {"2026-03-01T10:15:30", false, std::nullopt},
      {"2026-03-01T10:15Z", false, std::nullopt},
      {"2026-03-01", false, std::nullopt},
      {"2026-03-01t10:15:30z", false, std::nullopt},
      {"2026-03-01T10:15:30Z ", false, std::nullopt},
      {" 2026-03-01T10:15:30Z", false, std::nullopt},
      {"2026-03-01T10:15:30+2:00", false, std::nullopt},
      {"2026-03-01T10:15:30+02", false, std::nullopt},
      {"2026-03-01T10:15:30+02:0", false, std::nullopt},
      {"26-03-01T10:15:30Z", false, std::nullopt},
      {"+2026-03-01T10:15:30Z", false, std::nullopt},
      {"2026-3-01T10:15:30Z", false, std::nullopt},
      // out of range fields
      {"2026-02-29T00:00:00Z", false, std::nullopt},
      {"2026-13-01T00:00:00Z", false, std::nullopt},
      {"2026-00-01T00:00:00Z", false, std::nullopt},
      {"2026-03-00T00:00:00Z", false, std::nullopt},
      {"2026-03-01T24:00:00Z", false, std::nullopt},
      {"2026-03-01T10:60:00Z", false, std::nullopt},
      {"2026-03-01T10:15:60Z", false, std::nullopt},
      {"2026-03-01T10:15:30+24:00", false, std::nullopt},
      {"2026-03-01T10:15:30+01:60", false, std::nullopt},
  };
  // Offsets are removed to reach UTC. +02:00 gives 7,200,000 ms less than the Z row, and -01:30
  // gives 5,400,000 ms more. The fractional flag is strict both ways: false refuses a fraction,
  // and true demands at least one digit after the dot.
  for (const Row &r : rows) {
    const auto t = text::parseInternetDate(r.in, r.fractional);
    ASSERT_EQ(t.has_value(), r.ms.has_value()) << r.in << " fractional=" << r.fractional;
    if (t) {
      EXPECT_EQ(duration_cast<milliseconds>(t->time_since_epoch()).count(), *r.ms) << r.in;
    }
  }
  // Six fraction digits are kept; more are below the resolution.
  const auto fine = text::parseInternetDate("2026-03-01T10:15:30.123456789987Z", true);
  ASSERT_TRUE(fine);
  // The last six digits of the tick count must be 123456. The further digits are dropped, not
  // rounded up to 123457.
  EXPECT_EQ(fine->time_since_epoch().count() % 1000000, 123456);
}

TEST(Text, FormatInternetDate) {
  struct Row {
    int64_t ms;
    std::string out;
  };
  const Row rows[] = {
      {1772360130000, "2026-03-01T10:15:30Z"},
      {1772360130999, "2026-03-01T10:15:30Z"}, // whole seconds, never rounded up
      {0, "1970-01-01T00:00:00Z"},
      {-14182940000, "1969-07-20T20:17:40Z"},
      {-14182939500, "1969-07-20T20:17:40Z"}, // before the epoch: floored
      {-62135596800000, "0001-01-01T00:00:00Z"},
      {-62135596799001, "0001-01-01T00:00:00Z"},
      {10413792000000, "2300-01-01T00:00:00Z"},
      {253402300799999, "9999-12-31T23:59:59Z"},
      {253402387139000, "10000-01-01T23:58:59Z"},
  };
  // Flooring matters before 1970. -14182939500 ms is half a second after 20:17:40, and flooring
  // keeps 20:17:40 where truncating toward zero would give 20:17:41. 253402387139000, the instant
  // parsed from 9999-12-31T23:59:59-23:59, prints with the five-digit year 10000.
  for (const Row &r : rows)
    EXPECT_EQ(text::formatInternetDate(text::TimePoint(milliseconds(r.ms))), r.out) << r.ms;
  // The clock's own time, to the nanosecond, is floored the same way.
  EXPECT_EQ(text::formatInternetDate(sys_time<nanoseconds>(nanoseconds(1772360130999999999))),
            "2026-03-01T10:15:30Z");
}

TEST(Text, LocalDates) {
  // The styles of en_US_POSIX, the locale of LANG=C.UTF-8.
  Environment locale({{"LC_ALL", std::nullopt}, {"LC_TIME", std::nullopt}, {"LANG", "C.UTF-8"}});
  // The medium style puts a narrow no-break space, not a plain space, before AM and PM.
  const std::string nnbsp = "\xE2\x80\xAF";

  struct Row {
    const char *tz;
    std::string iso;
    std::string local, medium;
  };
  const Row rows[] = {
      {"UTC", "2026-03-01T10:15:30Z", "2026-03-01 10:15:30", "Mar 1, 2026, 10:15" + nnbsp + "AM"},
      {"UTC", "2025-12-31T23:59:00Z", "2025-12-31 23:59:00", "Dec 31, 2025, 11:59" + nnbsp + "PM"},
      {"UTC", "2026-03-01T00:05:00+02:00", "2026-02-28 22:05:00",
       "Feb 28, 2026, 10:05" + nnbsp + "PM"},
      {"Europe/Berlin", "2026-03-01T10:15:30Z", "2026-03-01 11:15:30",
       "Mar 1, 2026, 11:15" + nnbsp + "AM"},
      {"Europe/Berlin", "2026-07-01T12:00:00Z", "2026-07-01 14:00:00",
       "Jul 1, 2026, 2:00" + nnbsp + "PM"},
      {"America/New_York", "2026-01-01T03:00:00Z", "2025-12-31 22:00:00",
       "Dec 31, 2025, 10:00" + nnbsp + "PM"},
      {"Asia/Kolkata", "1969-07-20T20:17:40Z", "1969-07-21 01:47:40",
       "Jul 21, 1969, 1:47" + nnbsp + "AM"},
      // Years far from now, in the Gregorian calendar throughout (also before 1582).
      {"UTC", "0001-01-01T00:00:00Z", "0001-01-01 00:00:00", "Jan 1, 1, 12:00" + nnbsp + "AM"},
      {"UTC", "1582-10-04T12:00:00Z", "1582-10-04 12:00:00", "Oct 4, 1582, 12:00" + nnbsp + "PM"},
      {"UTC", "1600-02-29T12:00:00Z", "1600-02-29 12:00:00", "Feb 29, 1600, 12:00" + nnbsp + "PM"},
      {"UTC", "2300-01-01T00:00:00Z", "2300-01-01 00:00:00", "Jan 1, 2300, 12:00" + nnbsp + "AM"},
      {"UTC", "9999-12-31T23:59:59Z", "9999-12-31 23:59:59", "Dec 31, 9999, 11:59" + nnbsp + "PM"},
      {"Asia/Tokyo", "9999-12-31T23:59:59Z", "10000-01-01 08:59:59",
       "Jan 1, 10000, 8:59" + nnbsp + "AM"},
  };
  // Each row sets its own zone. Berlin in July is two hours ahead, so 12:00Z shows as 14:00 and
  // "2:00 PM". Tokyo's nine hours push 9999-12-31T23:59:59Z into the year 10000.
  for (const Row &r : rows) {
    TimeZone zone(r.tz);
    const auto t = text::parseInternetDate(r.iso);
    ASSERT_TRUE(t) << r.iso;
    EXPECT_EQ(text::formatLocalDateTime(*t), r.local) << r.tz << " " << r.iso;
    EXPECT_EQ(text::formatMediumDateShortTime(*t), r.medium) << r.tz << " " << r.iso;
  }
}

TEST(Text, CheckedIntegerConversion) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr int64_t min = std::numeric_limits<int64_t>::min();
  struct Row {
    double in;
    std::optional<int64_t> truncated, exact;
  };
  const Row rows[] = {
      {0.456 * 100, 45, std::nullopt}, // truncated, not rounded
      {0.999 * 100, 99, std::nullopt},
      {100.0, 100, 100},
      {-2.7, -2, std::nullopt}, // toward zero
      {-0.0, 0, 0},
      {1e15, 1000000000000000, 1000000000000000},
      {9223372036854774784.0, 9223372036854774784, 9223372036854774784}, // largest below 2^63
      {9223372036854775808.0, std::nullopt, std::nullopt},               // 2^63
      {-9223372036854775808.0, min, min},
      {-9223372036854777856.0, std::nullopt, std::nullopt}, // next below -2^63
      {1e300, std::nullopt, std::nullopt},
      {nan, std::nullopt, std::nullopt},
      {inf, std::nullopt, std::nullopt},
      {-inf, std::nullopt, std::nullopt},
  };
  // truncateToInt64 drops any fraction toward zero, while exactInt64 accepts only values with no
  // fraction. Both refuse NaN, infinities and anything outside the int64 range. 2^63 is refused
  // because the largest int64 is one below it, while -2^63 is exactly the minimum.
  for (const Row &r : rows) {
    EXPECT_EQ(text::truncateToInt64(r.in), r.truncated) << r.in;
    EXPECT_EQ(text::exactInt64(r.in), r.exact) << r.in;
  }
}

} // namespace

TEST(Text, EscapeControls) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain text, ümlaut, 日本 ✅", "plain text, ümlaut, 日本 ✅"},
      {"lines\nand\ttabs stay", "lines\nand\ttabs stay"},
      {"\x1b]0;title\x07\x1b[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {std::string("nul\0cr\r", 7), "nul\\x00cr\\x0d"},
      {"del\x7f", "del\\x7f"},
      {"c1 \xc2\x9b"
       "2J \xc2\x85 \xc2\xa0",
       "c1 \\u009b2J \\u0085 \xc2\xa0"}, // NBSP is no control
      {"stray \x9b and \xff", "stray \\x9b and \xff"},
      {"cut \xc2", "cut \xc2"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(text::escapeControls(row.in), row.out) << row.in;
}
