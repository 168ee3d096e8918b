/*
 * Prints a VM's balloon status and its usage statistics as label rows. Each show function fetches
 * a URL through fetchAndPrint and passes the reply to its matching print function.
 */
#include "client/output/balloon_stats.hpp"

#include <algorithm>
#include <vector>

#include "client/net/performers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"

namespace {

using Value = nlohmann::json;

// The width of "Configured Max", kept when only the first row is shown.
constexpr size_t kBalloonLabelWidth = 14;

} // namespace

void showBalloonStatus(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printBalloonStatus);
}

void printBalloonStatus(const http::Reply &reply, std::string_view format) {
  auto object = singleObjectReply(reply, format);
  if (!object)
    return;
  const bool hasBalloon = fields::isTrue(*object, "hasBalloon");
  std::vector<LabelRow> rows = {{"Has Balloon", hasBalloon ? "yes" : "no"}};
  if (hasBalloon) {
    auto megabytes = [&](std::string_view key) {
      // When wholeNumber yields nothing, the row reads "0 MB".
      return std::to_string(fields::wholeNumber(*object, key).value_or(0)) + " MB";
    };
    rows.push_back({"Target Memory", megabytes("targetMB")});
    rows.push_back({"Configured Max", megabytes("configuredMB")});
  }
  // The fixed width keeps the column the same whether one row or three are printed.
  printLabelRows(rows, kBalloonLabelWidth);
}

void showVMStats(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printVMStats);
}

void printVMStats(const http::Reply &reply, std::string_view format) {
  if (printCommonReply(reply, format))
    return;
  auto object = parseBody(reply);
  // Every member must be a text; any other shape, or a body that does not parse, is printed raw.
  if (!object || !object->is_object() ||
      !std::all_of(object->begin(), object->end(), [](const Value &v) { return v.is_string(); })) {
    printLine(bodyText(reply));
    return;
  }
  // The result-error check runs only after the all-texts test has passed.
  if (printResultError(*object))
    return;
  std::vector<LabelRow> rows;
  for (auto [label, key] : {std::pair{"Name", "name"},
                            {"Total Uptime", "totalUptime"},
                            {"Last Started", "lastStarted"},
                            {"Last Stopped", "lastStopped"},
                            {"Total Sessions", "totalSessions"}})
    rows.push_back({label, fields::textOr(*object, key, "-")});
  printLabelRows(rows);
}
