/*
 * Builds each list table once as a function-local static ColumnTable and renders any of them
 * through printColumnTable. A table's columns pair a title and width with a small closure that
 * turns a row object into cell text. The print functions at the end pass their table and the
 * reply's row array to printColumnTable. It writes the header, each row's line followed by the
 * table's afterRow hook, the count line, and then the afterCount hook. The cells namespace
 * supplies the text, number, date and percentage renderings that the closures call.
 */
#include "client/output/list_tables.hpp"

#include <unistd.h>

#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using JSON = nlohmann::json;
using Cell = std::function<std::string(const JSON &)>;

// The closure captures key and fallback by copy ([=]), so it stays valid after the factory's
// arguments are gone; the static tables keep these closures for the whole run.
Cell textOf(std::string key, std::string fallback = "") {
  return [=](const JSON &row) { return cells::text(row, key, fallback); };
}

// Same capture as textOf; the fallback is printed as given, which is how a table picks "0" or "5"
// as a column's default.
Cell numberOf(std::string key, std::string fallback = "") {
  return [=](const JSON &row) { return cells::number(row, key, fallback); };
}

// No fallback: a date that is missing or cannot be read always gives the empty cell, as
// cells::date returns.
Cell dateOf(std::string key) {
  return [=](const JSON &row) { return cells::date(row, key); };
}

// `shown` when the member is the text "Yes" (not the boolean true).
Cell whenYes(std::string key, std::string shown) {
  // The comparison is exact, so "yes", "YES" or a boolean true all give the empty cell.
  return [=](const JSON &row) { return fields::string(row, key) == "Yes" ? shown : ""; };
}

// `on` when the member is the boolean true, else `off`.
Cell whenTrue(std::string key, std::string on, std::string off) {
  return [=](const JSON &row) { return fields::isTrue(row, key) ? on : off; };
}

// "on"/"off", then "  (converting N%)" and "  (compacting N%)" while those run.
std::string shrinkOnTrimAndProgress(const JSON &row) {
  std::string cell = fields::isTrue(row, "reclaimSpace") ? "on" : "off";
  // The two progress checks are independent, so both suffixes can follow the on/off word one after
  // the other.
  if (fields::isTrue(row, "converting"))
    cell += "  (converting " + std::to_string(cells::percent(row, "convertProgress")) + "%)";
  // Example: reclaimSpace true, compacting true and compactProgress 0.375 give "on  (compacting
  // 37%)", because percent truncates 37.5.
  if (fields::isTrue(row, "compacting"))
    cell += "  (compacting " + std::to_string(cells::percent(row, "compactProgress")) + "%)";
  return cell;
}

// The compaction error, or else its result, under the disk row, every line
// indented by two spaces.
void printCompactOutcome(const JSON &row) {
  // The error takes precedence; compactResult is read only when there is no compactError text.
  auto outcome = fields::string(row, "compactError");
  if (!outcome)
    outcome = fields::string(row, "compactResult");
  if (!outcome)
    return;
  // Two spaces go at the start and after every '\n', e.g. "a\nb" becomes "  a\n  b"; a trailing
  // newline leaves a final two-space piece.
  std::string line = "  ";
  for (char c : *outcome) {
    line += c;
    if (c == '\n')
      line += "  ";
  }
  printLine(line);
}

// The IP address, then " (N rule(s))" when the adapter has port-forward rules.
std::string ipAddressAndRules(const JSON &row) {
  std::string cell = cells::text(row, "ipAddress");
  const JSON *rules = fields::arrayOf(row, "portForwardingRules", fields::isObject);
  if (rules != nullptr && !rules->empty())
    cell += " (" + std::to_string(rules->size()) + " rule(s))";
  return cell;
}

// A missing or empty path shows the literal "(empty)", so the last column is never blank.
std::string pathOrEmpty(const JSON &row) {
  std::string path = cells::text(row, "path");
  return path.empty() ? "(empty)" : path;
}

// Installed as afterCount, so the note is printed once after the count line, at the first row
// whose live is exactly "Yes", however many live rows follow.
void printLiveCheckpointNote(const JSON &rows) {
  for (const JSON &row : rows)
    if (fields::string(row, "live") == "Yes") {
      printLine("LIVE yes: the checkpoint kept the VM's memory. Delete it while it is the "
                "newest, or restore the checkpoint before it, to resume the VM at that moment.");
      return;
    }
}

// Built on the first call (C++ static initialisation) and reused afterwards. The last column has
// width 0 and is written unpadded. The star in FAV is one UTF-16 unit, padded to 5.
const ColumnTable &checkpointTable() {
  static const ColumnTable table{{{"NAME", 24, textOf("name")},
                                  {"DATE", 24, dateOf("date")},
                                  {"FAV", 5, whenYes("favorite", "★")},
                                  {"LIVE", 6, whenYes("live", "yes")},
                                  {"NOTES", 0, textOf("notes")}},
                                 " checkpoint(s)",
                                 {},
                                 printLiveCheckpointNote};
  return table;
}

// SIZE falls back to "0" before " GB" is appended, so a missing size shows "0 GB". afterRow prints
// the compaction outcome directly under each disk's own line.
const ColumnTable &diskTable() {
  static const ColumnTable table{
      {{"NAME", 14, textOf("name")},
       {"UUID", 38, textOf("id")},
       {"SIZE", 8, [](const JSON &row) { return cells::number(row, "size", "0") + " GB"; }},
       {"TYPE", 10, textOf("type")},
       {"INTERFACE", 11, textOf("interface")},
       {"SHRINK ON TRIM", 0, shrinkOnTrimAndProgress}},
      " disk(s)",
      printCompactOutcome,
      {}};
  return table;
}

// No hooks: brace initialisation leaves afterRow and afterCount empty, and printColumnTable skips
// empty hooks.
const ColumnTable &adapterTable() {
  static const ColumnTable table{{{"NAME", 14, textOf("name")},
                                  {"UUID", 38, textOf("id")},
                                  {"TYPE", 20, textOf("type")},
                                  {"MAC", 20, textOf("macAddress")},
                                  {"IP ADDRESS", 0, ipAddressAndRules}},
                                 " adapter(s)"};
  return table;
}

const ColumnTable &portForwardTable() {
  static const ColumnTable table{{{"NAME", 16, textOf("name")},
                                  {"UUID", 38, textOf("id")},
                                  {"HOST PORT", 12, numberOf("hostPort", "0")},
                                  {"GUEST PORT", 12, numberOf("guestPort", "0")},
                                  {"PROTOCOL", 0, textOf("protocol")}},
                                 " rule(s)"};
  return table;
}

// INTERFACE shows "USB" when the member is missing or not a text.
const ColumnTable &cdTable() {
  static const ColumnTable table{{{"NAME", 14, textOf("name")},
                                  {"UUID", 38, textOf("id")},
                                  {"INTERFACE", 11, textOf("interface", "USB")},
                                  {"PATH", 0, pathOrEmpty}},
                                 " CD/DVD drive(s)"};
  return table;
}

const ColumnTable &serialTable() {
  static const ColumnTable table{{{"NAME", 16, textOf("name")},
                                  {"UUID", 38, textOf("id")},
                                  {"MODE", 10, textOf("mode")},
                                  {"THEME", 16, textOf("theme")},
                                  {"FILE", 0, textOf("file")}},
                                 " serial port(s)"};
  return table;
}

// TIMEOUT shows "5" and SYNC MODE "-" when those members are missing; R/O prints the words
// true/false.
const ColumnTable &nbdTable() {
  static const ColumnTable table{{{"NAME", 28, textOf("name")},
                                  {"UUID", 38, textOf("id")},
                                  {"URL", 40, textOf("url")},
                                  {"INTERFACE", 10, textOf("interface")},
                                  {"R/O", 8, whenTrue("readOnly", "true", "false")},
                                  {"SYNC MODE", 10, textOf("syncMode", "-")},
                                  {"TIMEOUT", 0, numberOf("timeout", "5")}},
                                 " NBD device(s)"};
  return table;
}

const ColumnTable &linkedCloneTable() {
  static const ColumnTable table{
      {{"NAME", 24, textOf("name")}, {"CREATED", 0, dateOf("createdDate")}}, " linked clone(s)"};
  return table;
}

} // namespace

namespace cells {

// Forwards to fields::textOr; fallback is taken by value and moved on.
std::string text(const JSON &row, std::string_view key, std::string fallback) {
  return fields::textOr(row, key, std::move(fallback));
}

std::string number(const JSON &row, std::string_view key, std::string fallback) {
  // Only what fields::wholeNumber accepts is printed in decimal, e.g. 12 gives "12"; anything else
  // gives fallback.
  auto value = fields::wholeNumber(row, key);
  return value ? std::to_string(*value) : fallback;
}

std::string date(const JSON &row, std::string_view key) {
  // Two ways to get "": the member is not a text, or the text does not parse as an internet date.
  auto value = fields::string(row, key);
  if (!value)
    return "";
  auto time = ::text::parseInternetDate(*value);
  return time ? ::text::formatMediumDateShortTime(*time) : "";
}

int64_t percent(const JSON &row, std::string_view key) {
  // Example: 0.426 gives 42.6, truncated to 42; a product that truncateToInt64 rejects becomes 0.
  auto fraction = json::extractNumber(json::member(row, key));
  return fraction ? ::text::truncateToInt64(*fraction * 100).value_or(0) : 0;
}

} // namespace cells

void printColumnTable(const ColumnTable &table, const JSON &rows) {
  // Renders one line from a per-column text source; the header (titles) and every row go through
  // it, so they share the same escaping and padding.
  auto line = [&](auto cellText) {
    std::string out;
    for (const TableColumn &column : table.columns) {
      // Escaped first: a control character shows as several, and the width is what shows.
      std::string cell = terminal::forTerminal(cellText(column), STDOUT_FILENO);
      // Width 0 marks the last column, written as it is; other cells are padded or cut to the
      // width, e.g. "disk1" in 14 gets nine trailing spaces.
      out += column.width == 0 ? cell : ::text::padUtf16(cell, column.width);
    }
    printLine(out);
  };
  line([](const TableColumn &column) { return std::string(column.title); });
  for (const JSON &row : rows) {
    line([&](const TableColumn &column) { return column.cell(row); });
    // afterRow runs right after its row's line, so whatever it prints sits under that row.
    if (table.afterRow)
      table.afterRow(row);
  }
  // The count is rows.size(), e.g. three rows give "3 disk(s)".
  printLine(std::to_string(rows.size()) + std::string(table.countWord));
  if (table.afterCount)
    table.afterCount(rows);
}

// Each printer only pairs its static table with the rows.
void printCheckpointTable(const JSON &rows) { printColumnTable(checkpointTable(), rows); }
void printDiskTable(const JSON &rows) { printColumnTable(diskTable(), rows); }
void printAdapterTable(const JSON &rows) { printColumnTable(adapterTable(), rows); }
void printPortForwardTable(const JSON &rows) { printColumnTable(portForwardTable(), rows); }
void printCDTable(const JSON &rows) { printColumnTable(cdTable(), rows); }
void printSerialTable(const JSON &rows) { printColumnTable(serialTable(), rows); }
void printNBDTable(const JSON &rows) { printColumnTable(nbdTable(), rows); }
void printLinkedCloneTable(const JSON &rows) { printColumnTable(linkedCloneTable(), rows); }
