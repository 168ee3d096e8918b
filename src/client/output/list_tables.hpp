#pragma once
// Fixed-width text tables of the device, checkpoint and linked-clone lists.
// Each printer takes the non-empty array of row objects of a list reply (the
// row printer given to printListResponse) and writes a header line, one line
// per row and a count line to standard output.
//
// Cells are padded with spaces or cut to their width in UTF-16 code units
// with no separator between columns; the last column is written as it is. A
// member that is missing or of another type shows the column's default. On a
// terminal a cell's control characters are escaped before it is measured.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

// One column: its title, its width (0 for the last, unpadded column) and how a
// row object becomes the cell's text.
struct TableColumn {
  std::string_view title;
  std::size_t width;
  std::function<std::string(const nlohmann::json &row)> cell;
};

// A table: its columns, the word after the row count (" disk(s)"), lines a
// row adds under itself and lines after the count line.
struct ColumnTable {
  std::vector<TableColumn> columns;
  std::string_view countWord;
  std::function<void(const nlohmann::json &row)> afterRow = {};
  std::function<void(const nlohmann::json &rows)> afterCount = {};
};

void printColumnTable(const ColumnTable &table, const nlohmann::json &rows);

// Cell renderings shared by the tables.
namespace cells {
// The text member, or `fallback` when it is missing or not a text.
std::string text(const nlohmann::json &row, std::string_view key, std::string fallback = "");
// The whole-number member in decimal, or `fallback`.
std::string number(const nlohmann::json &row, std::string_view key, std::string fallback = "");
// The text member read as an internet date and time, in the locale's medium
// date and short time; empty when it cannot be read.
std::string date(const nlohmann::json &row, std::string_view key);
// The number member (a fraction) times 100, truncated toward zero; 0 when it
// is missing or the result is not a finite 64-bit integer.
int64_t percent(const nlohmann::json &row, std::string_view key);
} // namespace cells

// "checkpoints": NAME, DATE, FAV, LIVE, NOTES; a note when a checkpoint is live.
void printCheckpointTable(const nlohmann::json &rows);
// "disks": NAME, UUID, SIZE, TYPE, INTERFACE, SHRINK ON TRIM with the
// converting/compacting progress; the compaction result or error under the row.
void printDiskTable(const nlohmann::json &rows);
// "networks": NAME, UUID, TYPE, MAC, IP ADDRESS with the port-forward rule count.
void printAdapterTable(const nlohmann::json &rows);
// "rules": NAME, UUID, HOST PORT, GUEST PORT (0 when missing), PROTOCOL.
void printPortForwardTable(const nlohmann::json &rows);
// "cds": NAME, UUID, INTERFACE, PATH.
void printCDTable(const nlohmann::json &rows);
// "serialPorts": NAME, UUID, MODE, THEME, FILE.
void printSerialTable(const nlohmann::json &rows);
// "nbds": NAME, UUID, URL, INTERFACE, R/O, SYNC MODE, TIMEOUT.
void printNBDTable(const nlohmann::json &rows);
// "clones": NAME, CREATED.
void printLinkedCloneTable(const nlohmann::json &rows);
