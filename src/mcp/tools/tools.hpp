#pragma once
// The catalog of tools, one file per tool family, and what their declarations
// share. Each tool is built once, on first use, and never changes.

#include <string>
#include <tuple>
#include <vector>

#include "client/net/url.hpp"
#include "mcp/model.hpp"

namespace mcp {

// ---- the catalog, in order -------------------------------------------------------

// The 23 tools: makeVMTools, vm_config_get, vm_config_set, vm_config_device,
// makeSnapshotAndAssetTools, destructive_action, token_admin, server_settings.
std::vector<MCPTool> makeCatalogTools();

std::vector<MCPTool>
makeVMTools(); // vm_list, vm_query, vm_screenshot, vm_power, vm_live_devices, vm_manage
const MCPTool &vmListTool();
const MCPTool &vmQueryTool();
const MCPTool &vmScreenshotTool();
const MCPTool &vmPowerTool();
const MCPTool &vmLiveDevicesTool();
const MCPTool &vmManageTool();
const MCPTool &makeConfigGetTool();
const MCPTool &makeConfigSetTool();
const MCPTool &makeConfigDeviceTool();
// snapshot, checkpoint and template tools, then image, network and host-device tools (11).
std::vector<MCPTool> makeSnapshotAndAssetTools();
const MCPTool &snapshotQueryTool();
const MCPTool &snapshotManageTool();
const MCPTool &checkpointQueryTool();
const MCPTool &checkpointManageTool();
const MCPTool &templateQueryTool();
const MCPTool &templateManageTool();
const MCPTool &imageQueryTool();
const MCPTool &imageManageTool();
const MCPTool &networkQueryTool();
const MCPTool &networkManageTool();
const MCPTool &hostDevicesTool();
const MCPTool &makeDestructiveActionTool();
const MCPTool &makeTokenAdminTool();
const MCPTool &makeServerSettingsTool();

// ---- VM read tools ------------------------------------------------------------------

// Keeps the entries of the structured member `key` whose name is in `allow`
// (texts, or objects with a text "name"); the result unchanged without a list.
MCPToolResult filterAllowedVMNames(MCPToolResult result,
                                   const std::optional<std::set<std::string>> &allow,
                                   const std::string &key);
MCPToolResult filterAllowedVMEntries(MCPToolResult result,
                                     const std::optional<std::set<std::string>> &allow,
                                     const std::string &key);
// One screenshot answer as an image result, or the error it is.
MCPToolResult makeScreenshotResult(long status, std::string_view body, std::string_view contentType,
                                   const std::string &vm);

// ---- runs ------------------------------------------------------------------------

// The run of a plain read or action: performToolGET with `path`.
MCPRun plainGET(std::string path);

// An inline request of a run sent with exactly `items`, its answer as the result.
MCPToolResult performToolItems(const MCPCall &call, std::string_view method, std::string_view path,
                               const url::Query &items);

// The run of a tag_color action: the action's items, then "color" = the colour's value.
MCPRun tagColorRun(std::string path);

// ---- declaration helpers ----------------------------------------------------------

// One parameter as a table row; fields not given are unset.
struct ParamRow {
  std::string name;
  MCPParamType type;
  bool required;
  std::string api; // empty: no query key
  std::string description;
  std::vector<std::string> enumValues{};
  std::optional<double> minimum{};
  std::optional<double> maximum{};
  bool secret = false;
  MCPBoolEncoding encoding = MCPBoolEncoding::trueFalse;

  operator MCPParam() const;
};

// An action whose run is the plain GET of `path`.
MCPAction plainAction(std::string name, MCPTier tier, std::string summary,
                      std::vector<std::string> cli, std::vector<MCPParam> ps, std::string path);

// ---- parameters several tools declare alike ----------------------------------------

namespace params {
inline constexpr const char *kVMName = "VM name (exact; see vm_list).";
inline constexpr const char *kVMNames =
    "VM names (exact; see vm_list). Several VMs are handled in one call.";

// A text parameter sent under `api` (none when absent).
MCPParam text(std::string name, std::string description, bool required,
              std::optional<std::string> api);
// A required VM name sent as "name", checked against --allow-vm.
MCPParam vm(std::string description = kVMName);
// `vm` and `template` of an action that works on either (neither required, no query key).
std::vector<MCPParam> vmOrTemplate();
MCPParam favorite();
MCPParam color();
MCPParam group();
MCPParam oldGroup();
MCPParam newGroup();
} // namespace params

// `first` followed by `rest`.
std::vector<MCPParam> joined(std::vector<MCPParam> first, const std::vector<MCPParam> &rest);

// ---- shared argument helpers ---------------------------------------------------------

struct VMOrTemplate {
  std::string key; // "name" or "template"
  std::string name;
  bool isTemplate = false;
};
// Exactly one of "vm" and "template". Throws MCPToolError.
VMOrTemplate resolveVMOrTemplate(const MCPArgs &args);
// The value of the "color" item: "" for none, else the colour's value. Throws MCPToolError.
std::string resolveTagColor(const std::string &name);
// GET `path` with the target item of resolveVMOrTemplate ahead of the action's items.
MCPToolResult getWithTarget(const MCPCall &call, std::string_view path);
MCPRun getWithTargetRun(std::string path);
// name = vm, <key> = the item's name, notes = the notes or "". Throws MCPToolError.
url::Query buildVMItemQueryItems(const MCPArgs &args, const std::string &key);

// ---- webhook URLs ----------------------------------------------------------------------

// The target's full configuration: "/vm/template/full-config" or "/vm/full-config".
std::string fullConfigPath(const VMOrTemplate &target);
// The target's webhook URLs, empty when it has none; nothing when a successful answer holds
// no configuration object or its "webhookUrls" is not a list of texts. Throws MCPToolError
// when the server refuses the read.
std::optional<std::vector<std::string>> readWebhookURLs(const MCPCall &call,
                                                        const VMOrTemplate &target);

enum class WebhookEdit { add, remove, clear };
// Reads the list, changes it and writes it back whole with one /vm/patch.
MCPRun webhookEditRun(WebhookEdit edit);

} // namespace mcp
