/*
 * Checks the device-list table printers by capturing what they write to stdout for a JSON array
 * and comparing it with text built from padded columns. Each printer writes a header, one line per
 * element and a count line, and uses defaults for missing or mistyped fields. Date cells depend on
 * the time zone and locale, so the table test pins both first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "client/output/list_tables.hpp"
#include "environment.hpp"
#include "time_zone.hpp"

namespace {

using JSON = nlohmann::json;
using Printer = void (*)(const JSON &);

std::string printed(Printer printer, std::string_view rows) {
  // Captures what printer writes to stdout so it can be returned as text.
  testing::internal::CaptureStdout();
  printer(JSON::parse(rows));
  // fflush makes anything still in stdio buffers reach the capture before it is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// `text` (ASCII) padded with spaces to `width`.
std::string col(std::string text, size_t width) {
  // Longer text is kept whole, never cut.
  text.resize(std::max(width, text.size()), ' ');
  return text;
}

// 36 characters, so in the 38-wide UUID column it leaves two spaces.
const std::string uuid = "6F1C3A2E-0000-4000-8000-0000000000A1";
const std::string diskHeader = col("NAME", 14) + col("UUID", 38) + col("SIZE", 8) +
                               col("TYPE", 10) + col("INTERFACE", 11) + "SHRINK ON TRIM\n";

// Disk names are cut to 14 columns, so a long one runs straight into the UUID, and only JSON true
// for reclaimSpace gives on. Progress is the fraction times 100, truncated, shown only while its
// flag is true and 0 when missing. A compaction error replaces the result, each line of either is
// indented two spaces under the row, and a non-string error is left out. An adapter's rule count
// follows the IP column, empty or not, and n3's array holding just a number gets no count.
TEST(ListTables, Tables) {
  // UTC makes the Z and +00:00 timestamps print unshifted.
  TimeZone zone("UTC");
  // LC_ALL and LC_TIME are unset so that LANG decides the date format.
  Environment locale({{"LC_ALL", std::nullopt}, {"LC_TIME", std::nullopt}, {"LANG", "C.UTF-8"}});
  // Formatted times put this narrow no-break space before AM or PM.
  const std::string nnbsp = "\u202f";
  struct Row {
    const char *what;
    Printer printer;
    std::string rows;
    std::string out;
  };
  // Ports that are not JSON numbers show 0. A CD without an interface shows USB, and an empty or
  // missing path shows (empty). NBD defaults are false, a dash and a timeout of 5. Checkpoints are
  // marked favorite and live only for the string Yes. A date with fractional seconds, or
  // unreadable text, leaves its cell blank. The note about LIVE follows the count only when some
  // row is live.
  const Row rows[] = {
      {"disk name cut, uuid touching, size and type", printDiskTable,
       R"([{"name":"ABCDEFGHIJKLMNOPQRST","id":")" + uuid +
           R"(","size":64,"type":"Dynamic","interface":"VirtIO","reclaimSpace":true},
           {"name":"Disk 2","size":64.0,"reclaimSpace":"true"}])",
       diskHeader + "ABCDEFGHIJKLMN" + uuid + "  " + col("64 GB", 8) + col("Dynamic", 10) +
           col("VirtIO", 11) + "on\n" + col("Disk 2", 14) + col("", 38) + col("64 GB", 8) +
           col("", 21) + "off\n2 disk(s)\n"},
      {"disk progress truncated, both suffixes, missing progress and size", printDiskTable,
       R"([{"name":"d","converting":true,"convertProgress":0.456,"compacting":true},
           {"name":"e","converting":false,"convertProgress":0.5,"compacting":true,
            "compactProgress":0.999}])",
       diskHeader + col("d", 14) + col("", 38) + col("0 GB", 8) + col("", 21) +
           "off  (converting 45%)  (compacting 0%)\n" + col("e", 14) + col("", 38) +
           col("0 GB", 8) + col("", 21) + "off  (compacting 99%)\n2 disk(s)\n"},
      {"disk compaction outcome under the row, error first", printDiskTable,
       R"([{"name":"a","compactResult":"Reclaimed 2 GB\nNow 30 GB"},
           {"name":"b","compactError":"Busy","compactResult":"ignored"},
           {"name":"c","compactResult":""}, {"name":"d","compactError":7}])",
       diskHeader + col("a", 14) + col("", 38) + col("0 GB", 8) + col("", 21) + "off\n" +
           "  Reclaimed 2 GB\n  Now 30 GB\n" + col("b", 14) + col("", 38) + col("0 GB", 8) +
           col("", 21) + "off\n  Busy\n" + col("c", 14) + col("", 38) + col("0 GB", 8) +
           col("", 21) + "off\n  \n" + col("d", 14) + col("", 38) + col("0 GB", 8) + col("", 21) +
           "off\n4 disk(s)\n"},
      {"adapter rule count after the IP address, also when it is empty", printAdapterTable,
       R"([{"name":"Network 1","type":"NAT","macAddress":"52:54:00:12:34:56",
            "portForwardingRules":[{"name":"a"},{"name":"b"}]},
           {"name":"n2","ipAddress":"10.0.0.2","portForwardingRules":[]},
           {"name":"n3","ipAddress":"10.0.0.3","portForwardingRules":[1]}])",
       col("NAME", 14) + col("UUID", 38) + col("TYPE", 20) + col("MAC", 20) + "IP ADDRESS\n" +
           col("Network 1", 14) + col("", 38) + col("NAT", 20) + col("52:54:00:12:34:56", 20) +
           " (2 rule(s))\n" + col("n2", 14) + col("", 58) + col("", 20) + "10.0.0.2\n" +
           col("n3", 14) + col("", 78) + "10.0.0.3\n3 adapter(s)\n"},
      {"port forwards: a port missing or not a number shows 0", printPortForwardTable,
       R"([{"name":"SSH","id":")" + uuid +
           R"(","hostPort":2222,"guestPort":22,"protocol":"tcp"},{"name":"x","hostPort":"80"}])",
       col("NAME", 16) + col("UUID", 38) + "HOST PORT   GUEST PORT  PROTOCOL\n" + col("SSH", 16) +
           uuid + "  " + col("2222", 12) + col("22", 12) + "tcp\n" + col("x", 16) + col("", 38) +
           col("0", 12) + col("0", 12) + "\n2 rule(s)\n"},
      {"CD/DVD defaults", printCDTable,
       R"([{"name":"CD 1","interface":"SATA","path":"/iso/a.iso"},{"name":"CD 2","path":""},
           {"name":"CD 3"}])",
       col("NAME", 14) + col("UUID", 38) + "INTERFACE  PATH\n" + col("CD 1", 14) + col("", 38) +
           col("SATA", 11) + "/iso/a.iso\n" + col("CD 2", 14) + col("", 38) + col("USB", 11) +
           "(empty)\n" + col("CD 3", 14) + col("", 38) + col("USB", 11) +
           "(empty)\n3 CD/DVD drive(s)\n"},
      {"serial ports", printSerialTable,
       R"([{"name":"Serial 1","mode":"file","theme":"dark","file":"/tmp/s.log"}])",
       col("NAME", 16) + col("UUID", 38) + col("MODE", 10) + col("THEME", 16) + "FILE\n" +
           col("Serial 1", 16) + col("", 38) + col("file", 10) + col("dark", 16) +
           "/tmp/s.log\n1 serial port(s)\n"},
      {"NBD defaults and values", printNBDTable,
       R"([{"name":"nbd0"},{"name":"nbd1","url":"nbd://h/x","interface":"VirtIO",
            "readOnly":true,"syncMode":"full","timeout":30}])",
       col("NAME", 28) + col("UUID", 38) + col("URL", 40) + col("INTERFACE", 10) + col("R/O", 8) +
           col("SYNC MODE", 10) + "TIMEOUT\n" + col("nbd0", 28) + col("", 88) + col("false", 8) +
           col("-", 10) + "5\n" + col("nbd1", 28) + col("", 38) + col("nbd://h/x", 40) +
           col("VirtIO", 10) + col("true", 8) + col("full", 10) + "30\n2 NBD device(s)\n"},
      {"checkpoints: star and live only for the text Yes, no note without live",
       printCheckpointTable,
       R"([{"name":"cp1","date":"2026-03-01T10:15:30Z","favorite":"Yes","notes":"n"},
           {"name":"cp2","date":"2026-03-01T10:15:30.5Z","favorite":true,"live":true}])",
       col("NAME", 24) + col("DATE", 24) + col("FAV", 5) + col("LIVE", 6) + "NOTES\n" +
           col("cp1", 24) + "Mar 1, 2026, 10:15" + nnbsp + "AM   ★    " + col("", 6) + "n\n" +
           col("cp2", 24) + col("", 35) + "\n2 checkpoint(s)\n"},
      {"checkpoints: a live one adds the note", printCheckpointTable,
       R"([{"name":"cp1","live":"Yes"}])",
       col("NAME", 24) + col("DATE", 24) + col("FAV", 5) + col("LIVE", 6) + "NOTES\n" +
           col("cp1", 24) + col("", 29) + col("yes", 6) +
           "\n1 checkpoint(s)\nLIVE yes: the checkpoint kept the VM's memory. Delete it while it "
           "is the newest, or restore the checkpoint before it, to resume the VM at that "
           "moment.\n"},
      {"linked clones", printLinkedCloneTable,
       R"([{"name":"c1","createdDate":"2025-12-31T23:59:00+00:00"},{"name":"c2","createdDate":"x"}])",
       col("NAME", 24) + "CREATED\n" + col("c1", 24) + "Dec 31, 2025, 11:59" + nnbsp + "PM\n" +
           col("c2", 24) + "\n2 linked clone(s)\n"},
      {"linked clones from years beyond what nanoseconds hold", printLinkedCloneTable,
       R"([{"name":"c1","createdDate":"0001-01-01T00:00:00Z"},
           {"name":"c2","createdDate":"9999-12-31T23:59:59Z"}])",
       col("NAME", 24) + "CREATED\n" + col("c1", 24) + "Jan 1, 1, 12:00" + nnbsp + "AM\n" +
           col("c2", 24) + "Dec 31, 9999, 11:59" + nnbsp + "PM\n2 linked clone(s)\n"},
  };
  // Each row prints through its own printer and is checked as a whole, labelled on failure.
  for (const Row &r : rows)
    EXPECT_EQ(printed(r.printer, r.rows), r.out) << r.what;
}

// Both cases use 14-unit name cells: the disk table shows the cut, and the CD table shows the
// padding.
TEST(ListTables, CellsCountUTF16AndNeverSplitACodePoint) {
  // 13 letters and an emoji (two UTF-16 units) in a 14-unit cell: the cut
  // half of the pair becomes U+FFFD.
  EXPECT_EQ(printed(printDiskTable, R"([{"name":"abcdefghijklm😀z"}])"),
            diskHeader + "abcdefghijklm\uFFFD" + col("", 38) + col("0 GB", 8) + col("", 21) +
                "off\n1 disk(s)\n");
  // "é😀" is three UTF-16 units wide: eleven spaces make it fourteen.
  EXPECT_EQ(printed(printCDTable, R"([{"name":"é😀","interface":"SATA","path":"p"}])"),
            col("NAME", 14) + col("UUID", 38) + "INTERFACE  PATH\n" + "é😀" + std::string(11, ' ') +
                col("", 38) + col("SATA", 11) + "p\n1 CD/DVD drive(s)\n");
}

TEST(ListTables, ProgressPercent) {
  struct Row {
    const char *progress;
    int64_t percent;
  };
  const Row rows[] = {{"0.456", 45}, {"1.5", 150},   {"-0.1", -10}, {"1", 100}, {"1e300", 0},
                      {"-1e300", 0}, {"\"0.5\"", 0}, {"true", 0},   {"null", 0}};
  for (const Row &r : rows) {
    const JSON row = JSON::parse(std::string(R"({"p":)") + r.progress + "}");
    EXPECT_EQ(cells::percent(row, "p"), r.percent) << r.progress;
  }
  EXPECT_EQ(cells::percent(JSON::object(), "p"), 0);
}

} // namespace
