/*
 * Table tests pin the output helpers' text for sizes, durations, download progress lines, download
 * lookup and cell padding. Rows include the int64 extremes and non-finite doubles to fix how
 * out-of-range values from the server are shown. Each table is checked row by row, with the input
 * streamed into the failure message.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "client/output/image_download.hpp"
#include "client/output/image_printers.hpp"

namespace {

// The int64 extremes check sign handling and overflow at both ends.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(FormatFileSize, DecimalUnitsRoundedHalfToEvenWithoutTrailingZeros) {
  // Rounding is half to even at the printed precision. 1500 and 2500 both give 2 KB and 3500 gives
  // 4 KB. For 2005000000, 2.005 rounds to 2.00 and the zeros are dropped, giving "2 GB", while
  // 2015000000 gives 2.02 GB. MB keeps one decimal and GB two, so 1150000 is 1.2 MB. 999999 rounds
  // to 1000 KB without moving up a unit, and 0 reads "Zero KB".
  const struct {
    int64_t bytes;
    const char *expected;
  } rows[] = {
      {0, "Zero KB"},          {1, "1 byte"},           {2, "2 bytes"},
      {999, "999 bytes"},      {1000, "1 KB"},          {1499, "1 KB"},
      {1500, "2 KB"},          {2500, "2 KB"},          {3500, "4 KB"},
      {999999, "1000 KB"},     {1000000, "1 MB"},       {1500000, "1.5 MB"},
      {1050000, "1 MB"},       {1150000, "1.2 MB"},     {123456789, "123.5 MB"},
      {1000000000, "1 GB"},    {2250000000, "2.25 GB"}, {2005000000, "2 GB"},
      {2015000000, "2.02 GB"}, {2010000000, "2.01 GB"}, {1000000000000, "1 TB"},
      {kMax, "9.22 EB"},       {-1, "-1 byte"},         {-1500000, "-1.5 MB"},
      {kMin, "-9.22 EB"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatFileSize(row.bytes), row.expected) << row.bytes;
}

TEST(FormatByteCount, BinaryUnits) {
  // Plain bytes below 1024, KB and MB with one decimal, and GB with two. There is no unit above
  // GB, so kMax shows 8589934592.00 GB. The unit is chosen before rounding: 1048575 is 1023.999 KB
  // and prints as 1024.0 KB. Negative values stay in bytes.
  const struct {
    int64_t bytes;
    const char *expected;
  } rows[] = {
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {-5, "-5 B"},
      {kMin, "-9223372036854775808 B"},
      {1024, "1.0 KB"},
      {1536, "1.5 KB"},
      {1048575, "1024.0 KB"},
      {1048576, "1.0 MB"},
      {524288000, "500.0 MB"},
      {1073741823, "1024.0 MB"},
      {1073741824, "1.00 GB"},
      {5 * 1073741824LL, "5.00 GB"},
      {kMax, "8589934592.00 GB"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatByteCount(row.bytes), row.expected) << row.bytes;
}

TEST(FormatDuration, SecondsMinutesHours) {
  // Below a minute only seconds are shown, and below an hour minutes with zero-padded seconds.
  // From an hour on, hours and zero-padded minutes are shown and seconds are dropped: 3725 is 1 h
  // 2 min 5 s and shows as "1h 02m". Hours are never split into days.
  const struct {
    int64_t seconds;
    const char *expected;
  } rows[] = {
      {0, "0s"},
      {45, "45s"},
      {59, "59s"},
      {60, "1m 00s"},
      {75, "1m 15s"},
      {125, "2m 05s"},
      {3599, "59m 59s"},
      {3600, "1h 00m"},
      {3725, "1h 02m"},
      {90000, "25h 00m"},
      {kMax, "2562047788015215h 30m"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatDuration(row.seconds), row.expected) << row.seconds;
}

// Builds an entry in the "downloading" state from a progress fraction, bytes done, total and
// speed.
DownloadEntry entry(double progress, int64_t done, int64_t total, double speed) {
  DownloadEntry e;
  e.status = "downloading";
  e.progress = progress;
  e.bytesDownloaded = done;
  e.totalBytes = total;
  e.speedBytesPerSec = speed;
  return e;
}

TEST(DownloadProgressLine, PercentBarSizesSpeedAndTimeLeft) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string fill20(20, '=');
  // The percent is progress × 100 truncated, so 0.426 gives 42, and the bar fills floor(progress ×
  // 20) cells with a '>' head until it is full. A total of 0 or less gives the "downloading... /
  // ?" form. Zero, NaN, infinite or huge speeds are left out. The ETA is (total − done) / speed:
  // (1073741824 − 524288000) / 10485760 ≈ 52.4, shown as 52s. Progress is clamped to the int64
  // range, and the bar stops at 200 cells.
  const struct {
    DownloadEntry entry;
    std::string expected; // after the line reset and "f"
  } rows[] = {
      {entry(0.426, 524288000, 1073741824, 10485760),
       "   42% [========>           ]  500.0 MB / 1.00 GB  10.0 MB/s  ETA 52s"},
      {entry(1.0, 2048, 2048, 0), "  100% [" + fill20 + "]  2.0 KB / 2.0 KB"},
      {entry(0.999, 10, 2048, 0), "   99% [" + std::string(19, '=') + ">]  10 B / 2.0 KB"},
      {entry(0, 0, 100, 0), "    0% [>                   ]  0 B / 100 B"},
      {entry(0, 0, 0, 0), "  downloading...  ... / ?"},
      {entry(0.5, 7, -1, 2048), "  downloading...  ... / ?  2.0 KB/s"},
      {entry(1.0, 100, 100, 4096.9), "  100% [" + fill20 + "]  100 B / 100 B  4.0 KB/s"},
      {entry(0.1, 0, 100, 1), "   10% [==>                 ]  0 B / 100 B  1 B/s  ETA 1m 40s"},
      {entry(0.1, 0, 4000000, 1000),
       "   10% [==>                 ]  0 B / 3.8 MB  1000 B/s  ETA 1h 06m"},
      // Beyond the range the server sends: clamped or left out, never trusted.
      {entry(1.5, 100, 100, 0), "  150% [" + std::string(30, '=') + "]  100 B / 100 B"},
      {entry(-0.1, 0, 100, 0), "  -10% [>                   ]  0 B / 100 B"},
      {entry(1e300, 0, 100, 0),
       "  9223372036854775807% [" + std::string(200, '=') + "]  0 B / 100 B"},
      {entry(-inf, 0, 100, 0), "  -9223372036854775808% [>                   ]  0 B / 100 B"},
      {entry(nan, 0, 100, 0), "    0% [>                   ]  0 B / 100 B"},
      {entry(0, 0, 100, 1e300), "    0% [>                   ]  0 B / 100 B"},
      {entry(0, 0, 100, inf), "    0% [>                   ]  0 B / 100 B"},
      {entry(0, 0, 100, nan), "    0% [>                   ]  0 B / 100 B"},
      {entry(0, 0, kMax, 1e-300), "    0% [>                   ]  0 B / 8589934592.00 GB  0 B/s"},
      {entry(0, kMin, kMax, 1), "    0% [>                   ]  -9223372036854775808 B / "
                                "8589934592.00 GB  1 B/s"},
  };
  // Each line starts with a carriage return and the erase-line escape so it overwrites the
  // previous line, then the prefix.
  for (const auto &row : rows)
    EXPECT_EQ(formatDownloadProgressLine("f", row.entry), "\r\x1b[Kf" + row.expected)
        << row.expected;
}

TEST(FindDownload, FirstEntryOfTheExactFileWithDefaults) {
  // File names compare exactly and the first match wins. Fields of the wrong type get defaults:
  // status "unknown", error "Unknown error" and numbers 0. 1.9 bytes is truncated to 1, and a
  // total of 1e30 becomes 0.
  auto found = findDownload(
      R"({"downloads":[{"file":"Ubuntu.iso","status":"done"},
                        {"file":"ubuntu.iso","bytesDownloaded":1.9,"totalBytes":1e30,
                         "speedBytesPerSec":"fast","progress":true},
                        {"file":"ubuntu.iso","status":"done"}]})",
      "ubuntu.iso");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, "unknown");
  EXPECT_EQ(found->error, "Unknown error");
  EXPECT_EQ(found->bytesDownloaded, 1);
  EXPECT_EQ(found->totalBytes, 0);
  EXPECT_EQ(found->speedBytesPerSec, 0);
  EXPECT_EQ(found->progress, 0);

  found = findDownload(R"({"downloads":[{"file":"a","status":"error","error":"disk full",
                            "progress":0.5,"totalBytes":18446744073709551615,
                            "bytesDownloaded":-3,"speedBytesPerSec":12.5}]})",
                       "a");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->status, "error");
  EXPECT_EQ(found->error, "disk full");
  EXPECT_EQ(found->progress, 0.5);
  EXPECT_EQ(found->totalBytes, 0);
  EXPECT_EQ(found->bytesDownloaded, -3);
  EXPECT_EQ(found->speedBytesPerSec, 12.5);

  // The lookup gives nothing when the file is absent, or when an entry is not an object even after
  // the matching one. It also gives nothing when downloads is not an array, when the top level is
  // not an object, or when the body is not JSON.
  for (const char *body : {R"({"downloads":[{"file":"b"}]})", R"({"downloads":[{"file":"a"}, 1]})",
                           R"({"downloads":{"file":"a"}})", R"([{"file":"a"}])", "not json", ""})
    EXPECT_FALSE(findDownload(body, "a")) << body;
}

TEST(PadCatalogCell, CountsWhatTheUserSees) {
  // Width counts what the user sees. "cafe" with a combining accent is 4, a family emoji joined by
  // zero-width joiners is 1, and each of these CJK characters counts 1. Text as wide as the cell
  // or wider is cut to width − 1 and followed by one space: 22 letters in 22 become 21 letters and
  // a space.
  const struct {
    const char *text;
    size_t width;
    const char *expected;
  } rows[] = {
      {"TYPE", 7, "TYPE   "},
      {"", 4, "    "},
      {"ubuntu", 22, "ubuntu                "},
      {"abcdefghijklmnopqrstuv", 22, "abcdefghijklmnopqrstu "},
      {"abcdefghijklmnopqrstu", 22, "abcdefghijklmnopqrstu "},
      {"abcdefghijklmnopqrst", 22, "abcdefghijklmnopqrst  "},
      {"cafe\u0301", 7, "cafe\u0301   "},
      {"日本語", 5, "日本語  "},
      {"👨‍👩‍👧 fam", 7, "👨‍👩‍👧 fam  "},
      {"👨‍👩‍👧👨‍👩‍👧👨‍👩‍👧", 3,
       "👨‍👩‍👧👨‍👩‍👧 "},
  };
  for (const auto &row : rows)
    EXPECT_EQ(padCatalogCell(row.text, row.width), row.expected) << row.text;
}

} // namespace
