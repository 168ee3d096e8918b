/*
 * Fetches a host network's settings and prints them as nine label rows with 14-column labels, once
 * the shared reply checks have passed.
 */
#include "client/output/network_info.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "client/net/performers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"

void showNetworkInfo(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printNetworkInfo);
}

void printNetworkInfo(const http::Reply &reply, std::string_view format) {
  if (printCommonReply(reply, format))
    return;
  auto object = parseBody(reply);
  // Every member must be a text; otherwise the raw body is printed rather than a partial
  // rendering.
  if (!object || !object->is_object() ||
      !std::all_of(object->begin(), object->end(), fields::isText)) {
    printLine(bodyText(reply));
    return;
  }
  if (printResultError(*object))
    return;
  static constexpr std::array<std::pair<const char *, const char *>, 9> kRows = {{
      {"Name", "name"},
      {"Type", "type"},
      {"Enabled", "enabled"},
      {"Subnet", "subnet"},
      {"Mask", "mask"},
      {"MTU", "mtu"},
      {"IPv6", "ipv6"},
      {"IPv6 Prefix", "ipv6Prefix"},
      {"Ext. Interface", "externalInterface"},
  }};
  std::vector<LabelRow> rows;
  for (auto [label, key] : kRows)
    rows.push_back({label, fields::textOr(*object, key, "-")});
  printLabelRows(rows, 14);
}
