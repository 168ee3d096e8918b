#pragma once
// The tool list an assistant sees: allowed actions only, input schemas from
// the parameters, secret parameters hidden without --allow-secrets.

#include <optional>
#include <string>
#include <vector>

#include "mcp/model.hpp"

namespace mcp {

// A parameter's type (with "items" for a list of texts), allowed values and bounds.
Value paramSchema(const MCPParam &param);

std::optional<Value> makeToolJSON(const MCPCatalog &catalog, const MCPTool &tool, bool full);
std::string makeToolDescription(const MCPTool &tool, const std::vector<const MCPAction *> &allowed);
Value makeInputSchema(const MCPCatalog &catalog, const MCPTool &tool,
                      const std::vector<const MCPAction *> &allowed);

} // namespace mcp
