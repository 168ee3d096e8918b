// `config network` and `template config network`: network adapters and the port-forwarding
// rules of each adapter.

#include "client/output/list_tables.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// `add` and `update` share the MAC option; only their help texts differ.
Setting macOption(std::string help) {
  return textOption("mac", "mac", std::move(help)).value("mac");
}
// The accepted range and the DHCP value -1 appear only in the placeholder and the help; this
// helper does not check them.
Setting ipSuffixOption() {
  return integerOption("ip-suffix", "ipSuffix", "Static IP suffix 2-254 (-1 for DHCP)")
      .value("2-254|-1");
}
// Both port options of a rule are required and use the placeholder "port".
Setting portOption(std::string option, std::string key, std::string help) {
  return integerOption(std::move(option), std::move(key), std::move(help)).value("port").required();
}

} // namespace

const DeviceGroup &networkDevices() {
  // All seven twins have a template type, so the VM and template listings have the same commands
  // in this order. `templateExamples` is left empty.
  static const DeviceGroup group{
      "network",
      "Manage VM network adapters.",
      "Manage template network adapters.",
      {"config network list ubuntu", "config network add ubuntu --type \"Default (NAT)\""},
      {},
      {twin<ConfigNetworkList, TemplateConfigNetworkList>(),
       twin<ConfigNetworkAdd, TemplateConfigNetworkAdd>(),
       twin<ConfigNetworkRemove, TemplateConfigNetworkRemove>(),
       twin<ConfigNetworkUpdate, TemplateConfigNetworkUpdate>(),
       twin<ConfigNetworkPfAdd, TemplateConfigNetworkPfAdd>(),
       twin<ConfigNetworkPfRemove, TemplateConfigNetworkPfRemove>(),
       twin<ConfigNetworkPfList, TemplateConfigNetworkPfList>()}};
  return group;
}

const SettingsSection &networkList() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand(
        "network", "list", "/vm/network/list", "List VM network adapters.",
        "List network adapters for a template.", {}, tableList("networks", printAdapterTable));
    s.examples = {"config network list ubuntu"};
    return s;
  }();
  return section;
}

const SettingsSection &networkAdd() {
  static const SettingsSection section = [] {
    // `--type` is required when adding, while `update` makes it optional. A missing `--mac` is
    // covered only by the help text.
    SettingsSection s = deviceCommand(
        "network", "add", "/vm/network/add", "Add a network adapter to a VM.",
        "Add a network adapter to a template.",
        {textOption("type", "type",
                    "Network type/source (run 'zemk network sources' for valid values)")
             .value("source")
             .forTemplate("Network type/source")
             .required(),
         macOption("MAC address (auto-generated if omitted)"), ipSuffixOption()});
    s.examples = {"config network add ubuntu --type \"Default (NAT)\""};
    return s;
  }();
  return section;
}

const SettingsSection &networkRemove() {
  // This section has no examples, so it is initialized directly without a lambda. `--net` is sent
  // under the key "net".
  static const SettingsSection section = deviceCommand(
      "network", "remove", "/vm/network/remove", "Remove a network adapter from a VM.",
      "Remove a network adapter from a template.",
      {deviceOption("net", "Network UUID or name to remove")});
  return section;
}

// Only `--net` is required, so any subset of type, MAC and IP suffix can be changed.
const SettingsSection &networkUpdate() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand(
        "network", "update", "/vm/network/update", "Update a network adapter on a VM.",
        "Update a network adapter on a template.",
        {deviceOption("net", "Network UUID or name to update"),
         textOption("type", "type", "New network type/source").value("source"),
         macOption("New MAC address"), ipSuffixOption()});
    s.examples = {"config network update ubuntu --net \"Network 1\" --mac 52:54:00:12:34:56"};
    return s;
  }();
  return section;
}

const SettingsSection &networkPfAdd() {
  static const SettingsSection section = [] {
    // The rule is attached to the adapter named by `--net`. Protocol and rule name are optional,
    // and the help gives TCP as the default.
    SettingsSection s = deviceCommand(
        "network", "pf-add", "/vm/network/pf/add",
        "Add a port forwarding rule to a network adapter.",
        "Add a port forwarding rule to a template network adapter.",
        {deviceOption("net", "Network UUID or name"),
         portOption("host-port", "hostPort", "Host port (1-65535)"),
         portOption("guest-port", "guestPort", "Guest port (1-65535)"),
         textOption("protocol", "protocol", "Protocol: TCP or UDP (default: TCP)").value("TCP|UDP"),
         textOption("rule-name", "ruleName", "Rule name (optional)")});
    s.examples = {"config network pf-add ubuntu --net \"Network 1\" --host-port 2222 --guest-port "
                  "22 --rule-name SSH"};
    return s;
  }();
  return section;
}

const SettingsSection &networkPfRemove() {
  // This needs two required options: `--net` selects the adapter, and `--rule` selects the rule
  // within it.
  static const SettingsSection section = deviceCommand(
      "network", "pf-remove", "/vm/network/pf/remove", "Remove a port forwarding rule.",
      "Remove a port forwarding rule from a template.",
      {deviceOption("net", "Network UUID or name"),
       deviceOption("rule", "Rule UUID or name to remove")});
  return section;
}

const SettingsSection &networkPfList() {
  static const SettingsSection section = [] {
    // The `show` makes this a list command, printed with `printPortForwardTable`, for the single
    // adapter given by `--net`.
    SettingsSection s = deviceCommand("network", "pf-list", "/vm/network/pf/list",
                                      "List port forwarding rules for a network adapter.",
                                      "List port forwarding rules for a template network adapter.",
                                      {deviceOption("net", "Network UUID or name")},
                                      tableList("rules", printPortForwardTable));
    s.examples = {"config network pf-list ubuntu --net \"Network 1\""};
    return s;
  }();
  return section;
}
