#pragma once
// The call core: tool and action lookup, the policy, the argument checks and
// the run, every failure turned into an error result.

#include "mcp/model.hpp"

namespace mcp {

// The arguments (without "action") checked and converted against the action's
// parameters, --allow-vm and the action's own check. Throws MCPToolError.
MCPArgs validateArguments(const MCPCatalog &catalog, const Value &arguments,
                          const MCPAction &action);
// One value against its parameter; the value converted. Throws MCPToolError.
Value validateArgumentValue(const Value &value, const MCPParam &param);
void checkRange(double value, const MCPParam &param);

} // namespace mcp
