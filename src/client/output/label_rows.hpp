#pragma once
// Label rows: how one object is shown. An empty line, then one line per field
// ("  " + label padded to the widest label + " : " + value), then an empty
// line. Widths count user-perceived characters. Also the VM info view, the
// largest user of the format.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"
#include "client/output/printers.hpp" // singleObjectReply, the reply handling of these views

struct LabelRow {
  std::string label;
  std::string value;
};

// The block for `rows`; without a width, the widest label's. Values are
// written as they are (never cut or trimmed).
std::string formatLabelRows(const std::vector<LabelRow> &rows,
                            std::optional<size_t> width = std::nullopt);

// Writes formatLabelRows to standard output.
void printLabelRows(const std::vector<LabelRow> &rows, std::optional<size_t> width = std::nullopt);

// One key of `object` as a row value: "-" when missing, empty, null, a
// fraction or an object; texts as they are, booleans as true/false, whole
// numbers in decimal, arrays as their elements joined with ", ".
std::string formatInfoValue(std::string_view key, const nlohmann::json &object);

// Decimal gigabytes: "%.1f GB" of bytes / 1e9.
std::string formatGigabytes(double bytes);

// "Checkpoints" when checkpointBytes (a number or a text of one) is above 0.
std::optional<LabelRow> makeCheckpointsRow(const nlohmann::json &object);
// "Shared" when sharedBytes reads as a number: the size, " with ", the parent.
std::optional<LabelRow> makeSharedRow(const nlohmann::json &object);
// "High Availability": the text "summary" of the `ha` object, else "-".
LabelRow makeHighAvailabilityRow(const nlohmann::json &ha);

// The rows of a VM's info answer.
std::vector<LabelRow> vmInfoRows(const nlohmann::json &object);

// GET `url` (the caller's "/vm/info?name=…"), printed by printVMInfo.
void showVMInfo(const std::string &url, const std::string &token, std::string_view format);
void printVMInfo(const http::Reply &reply, std::string_view format);
