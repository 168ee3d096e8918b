/*
 * Formats label-row blocks and builds the VM info view from them. vmInfoRows reads the info object
 * key by key through formatInfoValue. It adds the checkpoint, shared, IP and high-availability
 * rows only when their data is present. printVMInfo prints those rows once singleObjectReply has
 * yielded an object. Padding is computed on the raw text in formatLabelRows, and printLabelRows
 * escapes the finished block for the terminal in one pass.
 */
#include "client/output/label_rows.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using Value = nlohmann::json;

// An array element in its plain form: texts as they are, numbers in decimal,
// anything else as compact JSON.
std::string plainText(const Value &element) {
  if (element.is_string())
    return element.get<std::string>();
  if (element.is_number_integer() || element.is_number_unsigned())
    return element.dump();
  if (element.is_number_float())
    return json::formatNumberText(element.get<double>());
  return json::encodeJSONText(element);
}

// Separators go before every element but the first, which is found by address. ["a", 1] gives "a,
// 1"; an empty array gives an empty text.
std::string joined(const Value &array) {
  std::string out;
  for (const Value &element : array) {
    if (&element != &array.front())
      out += ", ";
    out += plainText(element);
  }
  return out;
}

// A byte count given as a number, or as a text holding a decimal number.
std::optional<double> byteCount(const Value &object, std::string_view key) {
  // One leading "+" is allowed, then from_chars must consume the whole rest. "12.5" gives 12.5,
  // while "", "+", " 12" and "12 GB" give nothing.
  const Value *v = json::member(object, key);
  if (v == nullptr)
    return std::nullopt;
  if (v->is_number())
    return v->get<double>();
  if (!v->is_string())
    return std::nullopt;
  const std::string &s = v->get_ref<const std::string &>();
  const char *begin = s.data();
  const char *end = begin + s.size();
  if (begin != end && *begin == '+')
    ++begin;
  double value = 0;
  auto [p, ec] = std::from_chars(begin, end, value);
  if (begin == end || ec != std::errc() || p != end)
    return std::nullopt;
  return value;
}

} // namespace

std::string formatLabelRows(const std::vector<LabelRow> &rows, std::optional<size_t> width) {
  // A given width replaces the measured one. With no rows, the block is just two newlines.
  size_t w = 0;
  if (width) {
    w = *width;
  } else {
    for (const LabelRow &row : rows)
      w = std::max(w, text::graphemeCount(row.label));
  }
  std::string out = "\n";
  for (const LabelRow &row : rows)
    out += "  " + text::padGraphemes(row.label, w) + " : " + row.value + "\n";
  out += "\n";
  return out;
}

void printLabelRows(const std::vector<LabelRow> &rows, std::optional<size_t> width) {
  // Escaping runs on the whole block, labels and values alike.
  std::string block = terminal::forTerminal(formatLabelRows(rows, width), STDOUT_FILENO);
  std::fwrite(block.data(), 1, block.size(), stdout);
}

std::string formatInfoValue(std::string_view key, const nlohmann::json &object) {
  const Value *v = json::member(object, key);
  if (v == nullptr)
    return "-";
  if (v->is_string()) {
    const std::string &s = v->get_ref<const std::string &>();
    return s.empty() ? "-" : s;
  }
  if (v->is_boolean())
    return v->get<bool>() ? "true" : "false";
  if (v->is_number()) {
    auto whole = fields::wholeNumber(v);
    return whole ? std::to_string(*whole) : "-";
  }
  if (v->is_array())
    return joined(*v);
  return "-";
}

std::string formatGigabytes(double bytes) {
  char buf[400]; // the largest double has 309 digits
  // 1500000000 bytes gives "1.5 GB".
  std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
  return buf;
}

std::optional<LabelRow> makeCheckpointsRow(const nlohmann::json &object) {
  auto bytes = byteCount(object, "checkpointBytes");
  // The negated comparison rejects NaN, which from_chars can yield from "nan", along with 0 and
  // negatives.
  if (!bytes || !(*bytes > 0))
    return std::nullopt;
  return LabelRow{"Checkpoints", formatGigabytes(*bytes)};
}

std::optional<LabelRow> makeSharedRow(const nlohmann::json &object) {
  // Unlike checkpoints, a zero or negative size still produces the row; a missing parent name
  // shows as "-".
  auto bytes = byteCount(object, "sharedBytes");
  if (!bytes)
    return std::nullopt;
  return LabelRow{"Shared", formatGigabytes(*bytes) + " with " +
                                formatInfoValue("linkedCloneParentName", object)};
}

LabelRow makeHighAvailabilityRow(const nlohmann::json &ha) {
  return {"High Availability", fields::textOr(ha, "summary", "-")};
}

// Rows appear in this fixed order; the optional ones keep their place between the fixed keys.
std::vector<LabelRow> vmInfoRows(const nlohmann::json &object) {
  std::vector<LabelRow> rows;
  auto add = [&](const char *label, std::string_view key) {
    rows.push_back({label, formatInfoValue(key, object)});
  };
  add("Name", "name");
  add("OS", "os");
  add("Distro", "distro");
  add("CPU", "cpu");
  add("Memory", "memory");
  add("State", "state");
  add("Disks", "disks");
  if (auto row = makeCheckpointsRow(object))
    rows.push_back(*row);
  if (auto row = makeSharedRow(object))
    rows.push_back(*row);
  add("Networks", "networks");
  if (const Value *ips = fields::arrayOf(object, "ipAddresses", fields::isText)) {
    std::string addresses = joined(*ips);
    // An empty array joins to an empty text and adds no row.
    if (!addresses.empty())
      rows.push_back({"IP Address", addresses});
  }
  add("Port Forwarding", "portForwarding");
  add("Favorite", "favorite");
  add("Tag Color", "tagColor");
  add("Group", "group");
  add("Headless", "headless");
  add("Auto Start", "autoStart");
  // An "ha" that is missing or not an object adds no row.
  if (const Value *ha = json::member(object, "ha"); ha != nullptr && ha->is_object())
    rows.push_back(makeHighAvailabilityRow(*ha));
  add("Schedule", "schedule");
  add("Description", "description");
  add("Created At", "createdAt");
  return rows;
}

void showVMInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printVMInfo);
}

void printVMInfo(const http::Reply &reply, std::string_view format) {
  // Nothing is printed when singleObjectReply yields no object.
  if (auto object = singleObjectReply(reply, format))
    printLabelRows(vmInfoRows(*object));
}
