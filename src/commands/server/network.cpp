/*
 * Builds the table of `network` commands. Each entry pairs a verb with its help, its server path
 * under "/network", the arguments, options and flags with the query item each one feeds, and, for
 * the listing commands, a printer for the answer. networkAction is the only way in: it builds the
 * table once on the first call, in NetworkVerb order, and then ties every entry to
 * networksConnection. That means each command resolves its connection and checks the networks
 * permission before it sends anything.
 */
#include "commands/server/network.hpp"

#include "client/net/performers.hpp"
#include "client/output/device_printers.hpp"
#include "client/output/text_info.hpp"
#include "commands/server/request.hpp"

namespace {

// Adapts showList to the (url, token, format) printer that shownBy takes, with the reply key fixed
// to "networks".
void showNetworks(const std::string &url, const std::string &token, std::string_view format) {
  showList(url, token, "networks", format);
}

} // namespace

// Returns the declaration of one verb. The function-local static is built only once, on the first
// call, and the language makes that first build safe when several threads call it.
const ActionSpec &networkAction(NetworkVerb verb) {
  // In the order of NetworkVerb.
  static const std::vector<ActionSpec> table = [] {
    // The vector is built inside a lambda rather than given as a plain initializer, so the loop
    // below can attach the connection to each entry before the static is published.
    std::vector<ActionSpec> t = {
        action("list", "List all networks.", "/network/list", {})
            .shownBy(showNetworks)
            .examples({"network list"}),
        action("info", "Get info about a network.", "/network/info",
               {argument("name", "name", "Network name")})
            .shownBy(showNetworkInfo),
        action("sources", "List all valid network sources for use with 'zemk config network add'.",
               "/network/sources", {})
            .shownBy(showNetworkSources),
        action(
            "add", "Create a new custom network.", "/network/add",
            {argument("name", "name", "Network name"),
             option("type", "type", "Network type: Shared or Host (default: Shared)")
                 .value("Shared|Host")
                 .byDefault("Shared"),
             option("subnet", "subnet",
                    "Subnet address ending in .0 (e.g. 192.168.100.0). Random if omitted.")
                 .ifGiven(),
             option("mask", "mask", "Subnet mask (default: 255.255.255.0)")
                 .byDefault("255.255.255.0"),
             option("mtu", "mtu", "MTU value 1280\u20139000 (default: 1500)")
                 .value("bytes")
                 .integer()
                 .byDefault("1500"),
             option("interface", "externalInterface",
                    "Physical interface ID for Shared type (e.g. en0). Omit for Automatic.")
                 .ifGiven(),
             flag("ipv6", "ipv6Enabled", "Enable IPv6 (Shared type only)").sends("true", "false"),
             option("ipv6-prefix", "ipv6Prefix",
                    "IPv6 ULA prefix starting with fd (e.g. fd12:3456:7890::). Required when "
                    "--ipv6 is set.")
                 .ifGiven(),
             flag("disabled", "enable", "Create the network in disabled state")
                 .sends("false", "true")})
            .sendsInOrder({"name", "type", "mask", "mtu", "disabled", "ipv6", "subnet", "interface",
                           "ipv6-prefix"})
            .examples({"network add lab --type Shared --subnet 192.168.70.0"}),
        action(
            "update", "Update an existing custom network.", "/network/update",
            {argument("name", "oldname", "Network name to update"),
             option("new-name", "name", "New name for the network").byDefaultFrom("name"),
             option("type", "type", "Network type: Shared or Host").value("Shared|Host").ifGiven(),
             option("subnet", "subnet", "Subnet address ending in .0").ifGiven(),
             option("mask", "mask", "Subnet mask").ifGiven(),
             option("mtu", "mtu", "MTU value 1280\u20139000").value("bytes").integer().ifGiven(),
             option("interface", "externalInterface",
                    "Physical interface ID (use empty string for Automatic)")
                 .ifGiven(),
             flag("ipv6", "ipv6Enabled", "Enable IPv6"),
             flag("no-ipv6", "ipv6Enabled", "Disable IPv6").sends("false"),
             option("ipv6-prefix", "ipv6Prefix", "IPv6 ULA prefix starting with fd").ifGiven(),
             flag("enable", "enable", "Enable the network"),
             flag("disable", "enable", "Disable the network").sends("false")})
            .examples({"network update lab --type Host", "network update lab --mtu 9000"}),
        action("delete", "Delete a custom network.", "/network/delete",
               {argument("name", "name", "Network name")}),
    };
    // Setting connectedBy in one loop, rather than in each entry, means no entry can be left
    // without the networks permission check.
    for (ActionSpec &spec : t)
      spec.connectedBy(networksConnection);
    return t;
  }();
  // The enum value is the index: List is 0 and Delete is 5, for six entries. at() throws
  // std::out_of_range for a value that has no entry.
  return table.at(static_cast<size_t>(verb));
}
