/*
 * Prints one JSON object whose values are all preformatted texts as aligned label rows, with one
 * fixed View per kind of info. Each show function fetches through fetchAndPrint and hands the
 * reply to its print function, which passes the matching static View to printTextInfo.
 * printTextInfo lets printCommonReply handle transport failures, non-2xx statuses and JSON output
 * first. Anything that is not an object of texts is then printed as raw body text, and an error
 * answer prints its message. Only after all of these does it build rows in the View's order and
 * hand them to printLabelRows.
 */
#include "client/output/text_info.hpp"

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/performers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/printers.hpp"
#include "client/text/whole_number.hpp"

namespace {

// One line of a view: the printed label, the JSON key it reads, and the text shown when that key
// is absent. A "checkpointBytes" row never uses `missing`: when that key is absent the row is left
// out.
struct Row {
  const char *label;
  const char *key; // "checkpointBytes": the checkpoints size row
  const char *missing = "-";
};

// Each View is built once as a function-local static and shared by every call. A nonzero width is
// passed to printLabelRows as a fixed label width.
struct View {
  std::vector<Row> rows;
  size_t width = 0;        // 0: the widest label among the rows printed
  bool dropsEmpty = false; // rows showing "-" or nothing are left out
};

// An empty object passes as well. A single number, bool, null, array or nested object fails, and
// printTextInfo then prints the body as it is. That check is what lets every later
// get<std::string> in this file read values without a type check.
bool allTexts(const nlohmann::json &object) {
  for (const auto &item : object.items())
    if (!item.value().is_string())
      return false;
  return true;
}

// A whole decimal number of bytes above 0, as the server writes it.
std::optional<std::int64_t> checkpointBytes(const nlohmann::json &object) {
  auto it = object.find("checkpointBytes");
  if (it == object.end())
    return std::nullopt;
  // This is only reached after allTexts has passed, so the value is known to be a string for
  // get_ref.
  const std::optional<std::int64_t> value =
      text::parseWholeNumber(it->get_ref<const std::string &>());
  // Zero, negative values and texts that parseWholeNumber rejects all drop the row. For example,
  // "0" gives no Checkpoints line at all rather than a zero size.
  if (!value || *value <= 0)
    return std::nullopt;
  return value;
}

void printTextInfo(const http::Reply &reply, std::string_view format, const View &view) {
  if (printCommonReply(reply, format))
    return;
  auto object = parseBody(reply);
  if (!object || !object->is_object() || !allTexts(*object)) {
    printLine(bodyText(reply));
    return;
  }
  // This is checked before any row is built, so an error answer never prints as a table. A
  // "result" of "error" without a "message" falls through and prints as rows.
  if (object->value("result", "") == "error" && object->contains("message")) {
    printLine("❌ " + (*object)["message"].get<std::string>());
    return;
  }
  std::vector<LabelRow> rows;
  for (const Row &row : view.rows) {
    std::string key = row.key;
    // The key is matched by name rather than by a flag on Row, so any view row with this key is
    // shown as a size in gigabytes.
    if (key == "checkpointBytes") {
      if (auto bytes = checkpointBytes(*object))
        rows.push_back({row.label, formatGigabytes(static_cast<double>(*bytes))});
      continue;
    }
    auto it = object->find(key);
    // A missing key shows the row's `missing` text. A key that is present but holds an empty text
    // stays empty.
    std::string value = it == object->end() ? row.missing : it->get<std::string>();
    // This applies to both sources of the value. In the snapshot view, a missing "live" becomes
    // "No" and is kept, while a missing "notes" becomes "-" and is dropped.
    if (view.dropsEmpty && (value.empty() || value == "-"))
      continue;
    rows.push_back({row.label, value});
  }
  printLabelRows(rows, view.width ? std::optional<size_t>(view.width) : std::nullopt);
}

// The fixed width 15 is the length of "Port Forwarding", its longest label. Nothing is dropped, so
// every absent key prints "-".
const View &templateView() {
  static const View view{{{"Name", "name"},
                          {"Source VM", "source"},
                          {"OS", "os"},
                          {"Distro", "distro"},
                          {"CPU", "cpu"},
                          {"Memory", "memory"},
                          {"Disks", "disks"},
                          {"Checkpoints", "checkpointBytes"},
                          {"Networks", "networks"},
                          {"Port Forwarding", "portForwarding"},
                          {"Headless", "headless"},
                          {"Auto Start", "autoStart"},
                          {"Schedule", "schedule"},
                          {"Favorite", "favorite"},
                          {"Tag Color", "tagColor"},
                          {"Group", "group"},
                          {"Notes", "notes"},
                          {"Created At", "createdAt"}},
                         15};
  return view;
}

// The fixed width 14 is the length of "Ext. Interface", its longest label.
const View &networkView() {
  static const View view{{{"Name", "name"},
                          {"Type", "type"},
                          {"Enabled", "enabled"},
                          {"Subnet", "subnet"},
                          {"Mask", "mask"},
                          {"MTU", "mtu"},
                          {"IPv6", "ipv6"},
                          {"IPv6 Prefix", "ipv6Prefix"},
                          {"Ext. Interface", "externalInterface"}},
                         14};
  return view;
}

// "Live" is the only row in any view with its own fallback, so a snapshot lacking that key still
// shows "Live" as "No". Every other empty row is dropped.
const View &snapshotView() {
  static const View view{{{"Name", "name"},
                          {"VM", "vm"},
                          {"Auto", "auto"},
                          {"Live", "live", "No"},
                          {"Notes", "notes"},
                          {"Created At", "createdAt"},
                          {"OS Distro", "distro"},
                          {"CPU", "cpu"},
                          {"Memory", "memory"},
                          {"Disks", "disks"},
                          {"Checkpoints", "checkpointBytes"},
                          {"Networks", "networks"},
                          {"Port Forwarding", "portForwarding"},
                          {"Headless", "headless"},
                          {"Auto Start", "autoStart"},
                          {"Schedule", "schedule"},
                          {"Favorite", "favorite"},
                          {"Tag Color", "tagColor"},
                          {"Group", "group"}},
                         0,
                         true};
  return view;
}

// A missing "live" here falls back to "-", so unlike the snapshot view the row disappears.
const View &checkpointView() {
  static const View view{{{"Name", "name"},
                          {"Date", "date"},
                          {"Favorite", "favorite"},
                          {"Live", "live"},
                          {"Restore resumes", "restoreResumes"},
                          {"Delete resumes", "deleteResumes"},
                          {"Notes", "notes"}},
                         0,
                         true};
  return view;
}

} // namespace

// Each print function binds one View, so it has the plain reply-and-format signature that
// fetchAndPrint takes as its printer.
void printTemplateInfo(const http::Reply &reply, std::string_view format) {
  printTextInfo(reply, format, templateView());
}
void printNetworkInfo(const http::Reply &reply, std::string_view format) {
  printTextInfo(reply, format, networkView());
}
void printSnapshotInfo(const http::Reply &reply, std::string_view format) {
  printTextInfo(reply, format, snapshotView());
}
void printCheckpointInfo(const http::Reply &reply, std::string_view format) {
  printTextInfo(reply, format, checkpointView());
}

void showTemplateInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printTemplateInfo);
}
void showNetworkInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printNetworkInfo);
}
void showSnapshotInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printSnapshotInfo);
}
void showCheckpointInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printCheckpointInfo);
}
