#pragma once
// The tool list an assistant sees: allowed actions only, input schemas from
// the parameters, secret parameters hidden without --allow-secrets.

#include <optional>
#include <string>
#include <vector>

#include "mcp/model.hpp"

namespace mcp {

std::optional<Value> makeToolJSON(const MCPCatalog &catalog, const MCPTool &tool, bool full);
std::string makeToolDescription(const MCPTool &tool, const std::vector<const MCPAction *> &allowed);
Value makeInputSchema(const MCPCatalog &catalog, const MCPTool &tool,
                      const std::vector<const MCPAction *> &allowed);

} // namespace mcp
