#include "commands/server/network.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/device_printers.hpp"
#include "client/output/text_info.hpp"
#include "commands/server/request.hpp"

namespace {

constexpr std::string_view kNetworks = "networks";

} // namespace

const cli::CommandConfig &NetworkList::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("list", "List all networks.", {"network list"});
  return c;
}

void NetworkList::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
}

void NetworkList::run() {
  ScopedRequest request = scopedRequest(kNetworks, remote, "/network/list");
  showList(request.url, request.config.token, "networks", output.format);
}

const cli::CommandConfig &NetworkInfo::configuration() {
  static const cli::CommandConfig c = cli::commandConfig("info", "Get info about a network.");
  return c;
}

void NetworkInfo::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
  o.argument(name, "name", "Network name");
}

void NetworkInfo::run() {
  ScopedRequest request = scopedRequest(kNetworks, remote, "/network/info", {{"name", name}});
  showNetworkInfo(request.url, request.config.token, output.format);
}

const cli::CommandConfig &NetworkSources::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "sources", "List all valid network sources for use with 'zemk config network add'.");
  return c;
}

void NetworkSources::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
}

void NetworkSources::run() {
  ScopedRequest request = scopedRequest(kNetworks, remote, "/network/sources");
  showNetworkSources(request.url, request.config.token, output.format);
}

const cli::CommandConfig &NetworkAdd::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("add", "Create a new custom network.",
                         {"network add lab --type Shared --subnet 192.168.70.0"});
  return c;
}

void NetworkAdd::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "Network name");
  o.option(type, "type", "Network type: Shared or Host (default: Shared)", "Shared|Host");
  o.option(subnet, "subnet",
           "Subnet address ending in .0 (e.g. 192.168.100.0). Random if omitted.");
  o.option(mask, "mask", "Subnet mask (default: 255.255.255.0)");
  o.option(mtu, "mtu", "MTU value 1280\u20139000 (default: 1500)", "bytes");
  o.option(interface, "interface",
           "Physical interface ID for Shared type (e.g. en0). Omit for Automatic.");
  o.flag(ipv6, "ipv6", "Enable IPv6 (Shared type only)");
  o.option(ipv6Prefix, "ipv6-prefix",
           "IPv6 ULA prefix starting with fd (e.g. fd12:3456:7890::). Required when --ipv6 is "
           "set.");
  o.flag(disabled, "disabled", "Create the network in disabled state");
}

void NetworkAdd::run() {
  url::Query query = {{"name", name},
                      {"type", type},
                      {"mask", mask},
                      {"mtu", std::to_string(mtu)},
                      {"enable", disabled ? "false" : "true"},
                      {"ipv6Enabled", ipv6 ? "true" : "false"}};
  url::addIfGiven(query, "subnet", subnet);
  url::addIfGiven(query, "externalInterface", interface);
  url::addIfGiven(query, "ipv6Prefix", ipv6Prefix);
  sendScopedAction(kNetworks, remote, "/network/add", query);
}

const cli::CommandConfig &NetworkUpdate::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("update", "Update an existing custom network.",
                         {"network update lab --type Host", "network update lab --mtu 9000"});
  return c;
}

void NetworkUpdate::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "Network name to update");
  o.option(newName, "new-name", "New name for the network");
  o.option(type, "type", "Network type: Shared or Host", "Shared|Host");
  o.option(subnet, "subnet", "Subnet address ending in .0");
  o.option(mask, "mask", "Subnet mask");
  o.option(mtu, "mtu", "MTU value 1280\u20139000", "bytes");
  o.option(interface, "interface", "Physical interface ID (use empty string for Automatic)");
  o.flag(ipv6, "ipv6", "Enable IPv6");
  o.flag(noIpv6, "no-ipv6", "Disable IPv6");
  o.option(ipv6Prefix, "ipv6-prefix", "IPv6 ULA prefix starting with fd");
  o.flag(enable, "enable", "Enable the network");
  o.flag(disable, "disable", "Disable the network");
}

void NetworkUpdate::run() {
  // The flags of a pair are independent: given both, both items go, "true" first.
  url::Query query = {{"oldname", name}, {"name", newName.value_or(name)}};
  url::addIfGiven(query, "type", type);
  url::addIfGiven(query, "subnet", subnet);
  url::addIfGiven(query, "mask", mask);
  url::addIfGiven(query, "mtu", mtu);
  url::addIfGiven(query, "externalInterface", interface);
  if (ipv6)
    query.push_back({"ipv6Enabled", "true"});
  if (noIpv6)
    query.push_back({"ipv6Enabled", "false"});
  url::addIfGiven(query, "ipv6Prefix", ipv6Prefix);
  if (enable)
    query.push_back({"enable", "true"});
  if (disable)
    query.push_back({"enable", "false"});
  sendScopedAction(kNetworks, remote, "/network/update", query);
}

const cli::CommandConfig &NetworkDelete::configuration() {
  static const cli::CommandConfig c = cli::commandConfig("delete", "Delete a custom network.");
  return c;
}

void NetworkDelete::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "Network name");
}

void NetworkDelete::run() {
  sendScopedAction(kNetworks, remote, "/network/delete", {{"name", name}});
}
