// image_query, image_manage, network_query, network_manage and host_devices.

#include <algorithm>

#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;
using params::text;

// Takes the parameter by value and returns the changed copy, so builders nest as in
// withDefault(withEnum(text(…))).
MCPParam withEnum(MCPParam p, std::vector<std::string> values) {
  p.enumValues = std::move(values);
  return p;
}

// The value is sent under the parameter's query key when the argument is absent, as with add's
// type, mask and mtu.
MCPParam withDefault(MCPParam p, std::string value) {
  p.apiDefault = std::move(value);
  return p;
}

// An integer from 1280 through 9000 sent as "mtu"; only the description differs between add and
// update.
MCPParam mtu(std::string description) {
  return {.name = "mtu",
          .type = T::integer,
          .description = std::move(description),
          .api = "mtu",
          .minimum = 1280,
          .maximum = 9000};
}

// With no api the flag stays out of the built query and is left to the action's own run, as
// "disabled" is in addNetwork. Parameters built here are never required.
MCPParam boolean(std::string name, std::string description, std::optional<std::string> api) {
  return {.name = std::move(name),
          .type = T::boolean,
          .description = std::move(description),
          .api = std::move(api)};
}

// Short names for the tiers below: read for queries, change for management.
constexpr MCPTier R = MCPTier::read;
constexpr MCPTier C = MCPTier::change;

MCPToolResult cancelOrListImageDownloads(const MCPCall &call) {
  // With an image the cancel request is sent; without one the action lists active downloads,
  // passing no query items.
  if (call.args.has("image"))
    return performToolRequest(call, "/vm/images/cancel");
  return performToolItems(call, "GET", "/vm/images/status", {});
}

// "disabled" travels as "enable" right after mtu; IPv6 is off unless asked for.
MCPToolResult addNetwork(const MCPCall &call) {
  url::Query items = buildQueryItems(call);
  // Only an explicit true for "disabled" sends enable=false; absent or false sends enable=true.
  const url::QueryItem enable{"enable", call.args.readBool("disabled") == true ? "false" : "true"};
  // Index 4 is right after name, type, mask and mtu, the first four query parameters of add, each
  // filled by a required argument or a default. min keeps the insert in range if fewer items were
  // built.
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(4, items.size())),
               enable);
  if (!call.args.has("ipv6"))
    items.push_back({"ipv6Enabled", "false"});
  return performToolItems(call, "GET", "/network/add", items);
}

// The server takes the new name always: the current one when it does not change.
MCPToolResult updateNetwork(const MCPCall &call) {
  const std::string network = call.args.requireString("network");
  // new_name has no query key, so it is sent here as "name". Renaming "lab" to "lab2" sends
  // oldname=lab and name=lab2, and a call without new_name sends name=lab.
  const std::string name = call.args.readString("new_name").value_or(network);
  return performToolRequest(call, "/network/update", "GET", {}, {{"name", name}});
}

} // namespace

const MCPTool &imageQueryTool() {
  // Built once on first use and handed out by reference; the other makers here do the same.
  static const MCPTool tool{
      .name = "image_query",
      .title = "Read boot images",
      .description = "Boot images (ISO/IPSW): downloaded images, the catalog of downloadable "
                     "images with aliases, active downloads, and untracked files.",
      .actions = {
          plainAction("list", R, "Downloaded ISO and IPSW images.", {"images list"}, {},
                      "/vm/images"),
          plainAction("browse", R,
                      "All built-in and custom catalog images with aliases and download "
                      "status.",
                      {"images browse"}, {}, "/vm/images/browse"),
          plainAction("status", R, "Active image downloads and their progress.", {"images status"},
                      {}, "/vm/images/status"),
          plainAction(
              "untracked", R,
              "Image files not in the catalog and not used by any VM, snapshot or template.",
              {"images untracked list"}, {}, "/vm/images/untracked"),
      }};
  return tool;
}

const MCPTool &imageManageTool() {
  // A lambda builds the tool so the cancel action can be made by plainAction and get a new run
  // before the tool is fixed.
  static const MCPTool tool = [] {
    MCPAction cancel = plainAction(
        "cancel", C, "Cancel an active download. Without image, lists active downloads.",
        {"images cancel"}, {text("image", "Alias or name of the downloading image.", false, "q")},
        "/vm/images/cancel");
    // Replaces the run plainAction gave, so an omitted image lists downloads instead of failing.
    cancel.run = cancelOrListImageDownloads;
    return MCPTool{
        .name = "image_manage",
        .title = "Download and catalog images",
        .description = "Start or cancel image downloads and add or remove custom catalog entries. "
                       "Deleting files is in destructive_action.",
        .actions = {
            plainAction("get", C,
                        "Start downloading an image; returns at once. Poll image_query status.",
                        {"images get"},
                        {text("image", "Image alias or name (see image_query browse).", true, "q")},
                        "/vm/images/get"),
            plainAction(
                "add", C, "Add a custom download entry to the catalog.", {"images add"},
                {text("name", "Display name of the entry.", true, "name"),
                 text("url", "Direct download URL of the ISO or IPSW.", true, "url"),
                 withEnum(text("type", "OS type of the image.", true, "type"), {"linux", "macos"}),
                 text("file", "Filename on disk (detected from the URL if omitted).", false,
                      "file")},
                "/vm/images/add"),
            plainAction(
                "remove", C,
                "Remove a custom catalog entry; the downloaded file stays (use destructive_action "
                "image_remove_with_file to delete it too).",
                {"images remove"}, {text("image", "Alias or name of the custom entry.", true, "q")},
                "/vm/images/remove"),
            cancel,
        }};
  }();
  return tool;
}

const MCPTool &networkQueryTool() {
  static const MCPTool tool{
      .name = "network_query",
      .title = "Read networks",
      .description = "Host networks VMs can attach to: list, details, and the valid sources for VM "
                     "network adapters.",
      .actions = {
          plainAction("list", R, "List networks.", {"network list"}, {}, "/network/list"),
          plainAction("info", R, "Details of a network.", {"network info"},
                      {text("network", "Network name.", true, "name")}, "/network/info"),
          plainAction("sources", R,
                      "Valid network sources for vm_config_device network_add/update 'type'.",
                      {"network sources"}, {}, "/network/sources"),
      }};
  return tool;
}

const MCPTool &networkManageTool() {
  static const MCPTool tool = [] {
    // add and update both check type against these two values.
    const std::vector<std::string> types = {"Shared", "Host"};
    MCPAction add = plainAction(
        "add", C, "Create a custom network.", {"network add"},
        {text("network", "Network name.", true, "name"),
         withDefault(withEnum(text("type", "Network type (default Shared).", false, "type"), types),
                     "Shared"),
         withDefault(text("mask", "Subnet mask (default 255.255.255.0).", false, "mask"),
                     "255.255.255.0"),
         withDefault(mtu("MTU 1280-9000 (default 1500)."), "1500"),
         boolean("disabled", "Create the network disabled.", std::nullopt),
         boolean("ipv6", "Enable IPv6 (Shared only).", "ipv6Enabled"),
         text("subnet", "Subnet address ending in .0 (random if omitted).", false, "subnet"),
         text("interface", "Physical interface for Shared networks (e.g. en0); omit for Automatic.",
              false, "externalInterface"),
         text("ipv6_prefix", "IPv6 ULA prefix starting with fd (required with ipv6).", false,
              "ipv6Prefix")},
        "/network/add");
    // add and update both get their own runs. add sets the enable flag and the IPv6 default, and
    // update sets the new name.
    add.run = addNetwork;
    // Unlike add, update gives no defaults, and new_name has no query key because updateNetwork
    // sends it.
    MCPAction update =
        plainAction("update", C, "Change a custom network.", {"network update"},
                    {text("network", "Current network name.", true, "oldname"),
                     text("new_name", "New network name.", false, std::nullopt),
                     withEnum(text("type", "Network type.", false, "type"), types),
                     text("subnet", "Subnet address ending in .0.", false, "subnet"),
                     text("mask", "Subnet mask.", false, "mask"), mtu("MTU 1280-9000."),
                     text("interface", "Physical interface; empty string for Automatic.", false,
                          "externalInterface"),
                     boolean("ipv6", "Enable or disable IPv6.", "ipv6Enabled"),
                     text("ipv6_prefix", "IPv6 ULA prefix starting with fd.", false, "ipv6Prefix"),
                     boolean("enabled", "Enable or disable the network.", "enable")},
                    "/network/update");
    update.run = updateNetwork;
    return MCPTool{.name = "network_manage",
                   .title = "Create and change networks",
                   .description = "Create or change custom host networks. Deleting is in "
                                  "destructive_action.",
                   .actions = {add, update}};
  }();
  return tool;
}

const MCPTool &hostDevicesTool() {
  static const MCPTool tool{
      .name = "host_devices",
      .title = "List Mac devices",
      .description =
          "The Mac's cameras, microphones and audio outputs, for camera and sound settings.",
      .actions = {
          plainAction("cameras", R, "The Mac's cameras.", {"cameras"}, {}, "/vm/cameras"),
          plainAction("audio_devices", R, "The Mac's microphones and outputs.", {"audiodevices"},
                      {}, "/vm/audiodevices"),
      }};
  return tool;
}

std::vector<MCPTool> makeSnapshotAndAssetTools() {
  // Each of the eleven tools is copied from its shared instance into the returned list.
  return {snapshotQueryTool(), snapshotManageTool(), checkpointQueryTool(), checkpointManageTool(),
          templateQueryTool(), templateManageTool(), imageQueryTool(),      imageManageTool(),
          networkQueryTool(),  networkManageTool(),  hostDevicesTool()};
}

} // namespace mcp
