/*
 * Builds the full tool list in a fixed order: the VM tools, config get, set and device, the
 * snapshot and asset tools, then destructive action, token admin and server settings.
 */
#include "mcp/tools/tools.hpp"

namespace mcp {

std::vector<MCPTool> makeCatalogTools() {
  std::vector<MCPTool> tools = makeVMTools();
  tools.push_back(makeConfigGetTool());
  tools.push_back(makeConfigSetTool());
  tools.push_back(makeConfigDeviceTool());
  for (MCPTool &t : makeSnapshotAndAssetTools())
    tools.push_back(std::move(t));
  tools.push_back(makeDestructiveActionTool());
  tools.push_back(makeTokenAdminTool());
  tools.push_back(makeServerSettingsTool());
  return tools;
}

} // namespace mcp
