#pragma once
// `zemk mcp`: an MCP server on standard input and output.

#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "mcp/model.hpp"

struct MCP : cli::Command {
  RemoteOptions remote;
  std::string mode = "operate";
  bool allowDestructive = false;
  bool allowAdmin = false;
  bool allowSecrets = false;
  std::vector<std::string> allowVm;
  std::optional<std::string> auditLog;
  std::optional<std::string> printConfig;
  bool listTools = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void validate() override;
  void run() override;
};

namespace mcp {
MCPPolicy makePolicy(const MCP &options);
// The plain-HTTP and trust-certificate warnings on standard error.
void warnAboutConnection(const ResolvedConfig &config);
} // namespace mcp
