#pragma once
// Ready-made configurations with which an MCP client starts this program.
// The token is never printed: a placeholder stands where one is needed.

#include <string>
#include <vector>

struct MCP;

namespace mcp {

// "claude-code": a `claude mcp add` command line; "claude-desktop", "cursor":
// the JSON object to merge (with a hint line on standard error).
std::string makeClientConfig(const std::string &client, const MCP &options);
std::vector<std::string> makeServerArguments(const MCP &options);
// The absolute path of this program.
std::string programPath();

} // namespace mcp
