#include "client/output/text_info.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"

namespace {

using Value = nlohmann::json;

struct InfoRow {
  const char *label;
  const char *key;
  const char *missing = "-"; // the value when the key is absent
};

// The row value: the text of `key`, or `missing` when the key is absent.
std::string textValue(const Value &object, std::string_view key, std::string_view missing) {
  return fields::string(object, key).value_or(std::string(missing));
}

std::optional<std::int64_t> wholeDecimal(std::string_view text) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  if (begin != end && *begin == '+')
    ++begin;
  std::int64_t value = 0;
  auto [p, ec] = std::from_chars(begin, end, value);
  if (begin == end || ec != std::errc() || p != end)
    return std::nullopt;
  return value;
}

void dropEmpty(std::vector<LabelRow> &rows) {
  std::erase_if(rows, [](const LabelRow &r) { return r.value.empty() || r.value == "-"; });
}

} // namespace

std::optional<nlohmann::json> textObjectReply(const http::Reply &reply, std::string_view format) {
  if (printCommonReply(reply, format))
    return std::nullopt;
  auto value = parseBody(reply);
  if (!value || !value->is_object() ||
      !std::all_of(value->begin(), value->end(), [](const Value &v) { return v.is_string(); })) {
    printLine(bodyText(reply));
    return std::nullopt;
  }
  if (printResultError(*value))
    return std::nullopt;
  return value;
}

std::optional<LabelRow> checkpointBytesRow(const nlohmann::json &object) {
  auto text = fields::string(object, "checkpointBytes");
  auto bytes = text ? wholeDecimal(*text) : std::nullopt;
  if (!bytes || *bytes <= 0)
    return std::nullopt;
  return LabelRow{"Checkpoints", formatGigabytes(static_cast<double>(*bytes))};
}

std::vector<LabelRow> snapshotInfoRows(const nlohmann::json &object) {
  static constexpr InfoRow before[] = {{"Name", "name"},        {"VM", "vm"},
                                       {"Auto", "auto"},        {"Live", "live", "No"},
                                       {"Notes", "notes"},      {"Created At", "createdAt"},
                                       {"OS Distro", "distro"}, {"CPU", "cpu"},
                                       {"Memory", "memory"},    {"Disks", "disks"}};
  static constexpr InfoRow after[] = {
      {"Networks", "networks"},  {"Port Forwarding", "portForwarding"},
      {"Headless", "headless"},  {"Auto Start", "autoStart"},
      {"Schedule", "schedule"},  {"Favorite", "favorite"},
      {"Tag Color", "tagColor"}, {"Group", "group"}};
  std::vector<LabelRow> rows;
  for (const InfoRow &r : before)
    rows.push_back({r.label, textValue(object, r.key, r.missing)});
  if (auto row = checkpointBytesRow(object))
    rows.push_back(*row);
  for (const InfoRow &r : after)
    rows.push_back({r.label, textValue(object, r.key, r.missing)});
  dropEmpty(rows);
  return rows;
}

std::vector<LabelRow> checkpointInfoRows(const nlohmann::json &object) {
  static constexpr InfoRow table[] = {{"Name", "name"},
                                      {"Date", "date"},
                                      {"Favorite", "favorite"},
                                      {"Live", "live"},
                                      {"Restore resumes", "restoreResumes"},
                                      {"Delete resumes", "deleteResumes"},
                                      {"Notes", "notes"}};
  std::vector<LabelRow> rows;
  for (const InfoRow &r : table)
    rows.push_back({r.label, textValue(object, r.key, r.missing)});
  dropEmpty(rows);
  return rows;
}

void showSnapshotInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printSnapshotInfo);
}

void printSnapshotInfo(const http::Reply &reply, std::string_view format) {
  if (auto object = textObjectReply(reply, format))
    printLabelRows(snapshotInfoRows(*object));
}

void showCheckpointInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printCheckpointInfo);
}

void printCheckpointInfo(const http::Reply &reply, std::string_view format) {
  if (auto object = textObjectReply(reply, format))
    printLabelRows(checkpointInfoRows(*object));
}
