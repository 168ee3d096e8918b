/*
 * Implements the `mcp` command: it declares the options, validates them and runs. `run` either
 * prints a client configuration or the tool list and returns, or it serves the protocol. For
 * serving, it builds the catalog from the policy and saves a duplicate of standard output as the
 * protocol descriptor. It then points standard output at standard error so that stray prints
 * cannot corrupt the protocol, and ignores SIGPIPE. Next it resolves the connection and prints any
 * warnings, builds the writer, audit log and server, and serves standard input until the server
 * returns. `StandardOutputReturn` then restores standard output.
 */
#include "mcp/command.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "cli/options.hpp"
#include "client/text/text.hpp"
#include "mcp/api.hpp"
#include "mcp/audit.hpp"
#include "mcp/client_config.hpp"
#include "mcp/server.hpp"
#include "mcp/tools/tools.hpp"
#include "mcp/writer.hpp"

namespace {

// The root command's version, which the server reports as its own.
constexpr const char *kServerVersion = "2.0";

void printLine(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
  // The flush puts the line out immediately instead of leaving it in the stdio buffer.
  std::fflush(stdout);
}

// Gives standard output back its own descriptor, saved in `saved`, when the
// server returns: a shell that ran it goes on printing there.
class StandardOutputReturn {
public:
  explicit StandardOutputReturn(int saved) : saved_(saved) {}
  // The flush sends any buffered stdio text to the descriptor still in place (standard error)
  // before the saved one is put back.
  ~StandardOutputReturn() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  StandardOutputReturn(const StandardOutputReturn &) = delete;
  StandardOutputReturn &operator=(const StandardOutputReturn &) = delete;

private:
  int saved_;
};

} // namespace

const cli::CommandConfig &MCP::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "mcp", "Run an MCP server over stdio so AI assistants can use Halvora.",
      {"mcp --profile studio --mode read",
       "mcp --server 192.168.1.20 --port 49152 --secure --mode operate",
       "mcp --mode full --allow-vm dev-vm",
       "mcp --mode full --allow-destructive --audit-log ~/zemk-mcp.log",
       "mcp --print-config claude-desktop"},
      "Add it to an MCP client (Claude Desktop, Claude Code, Cursor, …) as a stdio server, e.g.\n"
      "  claude mcp add halvora -- /path/to/zemk mcp\n"
      "Print a ready-made client configuration with --print-config.\n"
      "\n"
      "Modes: read (inspect only), operate (default: also power and live devices of running "
      "VMs),\n"
      "full (also create and change VMs, settings, snapshots, templates, images and networks).\n"
      "Deleting and rolling back need --allow-destructive, token and server settings "
      "--allow-admin,\n"
      "passwords and keys --allow-secrets. --allow-vm limits the server to named VMs.\n"
      "\n"
      "For a remote Mac use --server/--token (or --profile), preferably with --secure and a "
      "scoped\n"
      "token created for the assistant ('zemk token create').\n"
      "Windows and Linux require a remote Mac; set ZEMK_TOKEN in the assistant's environment.\n"
      "For client configuration and certificate setup:\n"
      "  see Help > Command Line > MCP in Halvora on the Mac.");
  return c;
}

void MCP::declare(cli::Options &o) {
  remote.declare(o);
  o.option(mode, "mode", "What the assistant may do: read, operate or full (default: operate)",
           "read|operate|full")
      .values({"read", "operate", "full"});
  o.flag(allowDestructive, "allow-destructive",
         "Allow deleting VMs, snapshots, checkpoints, templates, images, networks and disks, and "
         "restoring snapshots/checkpoints (needs --mode full).");
  o.flag(allowAdmin, "allow-admin", "Allow managing API tokens and Mac server settings.");
  o.flag(allowSecrets, "allow-secrets",
         "Allow arguments that carry passwords or keys (unlock, VM/provisioning/SSH passwords, SSH "
         "key files).");
  o.option(allowVm, "allow-vm", "Only allow this VM (repeat, or comma-separate, for several).",
           "name");
  o.option(auditLog, "audit-log",
           "Append one JSON line per tool call to this file (no argument values except names).",
           "path");
  o.option(printConfig, "print-config",
           "Print the client configuration for claude-code, claude-desktop or cursor and exit.",
           "client")
      .values({"claude-code", "claude-desktop", "cursor"});
  o.flag(listTools, "list-tools",
         "Print the tool definitions this server exposes (tools/list) and exit.");
}

void MCP::validate() {
  const std::string m = text::toLower(mode);
  // The mode is compared lowercased, so "READ" is accepted; `makePolicy` lowercases it the same
  // way.
  if (m != "read" && m != "operate" && m != "full")
    throw cli::ValidationError("--mode must be read, operate or full.");
  // Destructive actions also need full mode, so the flag alone is refused rather than ignored.
  if (allowDestructive && m != "full")
    throw cli::ValidationError("--allow-destructive needs --mode full.");
  // This repeats the values() restriction as an explicit check, with a clearer message.
  if (printConfig && *printConfig != "claude-code" && *printConfig != "claude-desktop" &&
      *printConfig != "cursor")
    throw cli::ValidationError("--print-config takes claude-code, claude-desktop or cursor.");
}

namespace mcp {

MCPPolicy makePolicy(const MCP &o) {
  MCPPolicy p;
  const std::string m = text::toLower(o.mode);
  // Any other text falls through to operate, although `validate` has already rejected such values.
  p.mode = m == "read" ? MCPMode::read : m == "full" ? MCPMode::full : MCPMode::operate;
  p.allowDestructive = o.allowDestructive;
  p.allowAdmin = o.allowAdmin;
  p.allowSecrets = o.allowSecrets;
  std::set<std::string> names;
  // Each --allow-vm value is split by `splitNames` and lowercased, so "Dev,Test" allows "dev" and
  // "test".
  for (const std::string &value : o.allowVm)
    for (const std::string &name : splitNames(value))
      names.insert(text::toLower(name));
  // If no names were given, vmAllowlist stays unset and `validateArguments` skips the VM check
  // entirely.
  if (!names.empty())
    p.vmAllowlist = std::move(names);
  return p;
}

void warnAboutConnection(const ResolvedConfig &config) {
  const std::string host = text::toLower(config.host);
  // The warning is given only for a remote host reached without --secure; loopback names are
  // exempt.
  if (config.isRemote && !config.secure && host != "127.0.0.1" && host != "localhost" &&
      host != "::1")
    writeAll(STDERR_FILENO, "zemk mcp: warning: connecting to " + config.host +
                                " over plain HTTP; the token is sent unencrypted. Use --secure.\n");
  if (config.trustCertificate)
    writeAll(STDERR_FILENO, "zemk mcp: warning: --trust-certificate accepts any certificate for " +
                                config.host + ".\n");
}

} // namespace mcp

void MCP::run() {
  using namespace mcp;
  if (printConfig) {
    printLine(makeClientConfig(*printConfig, *this));
    return;
  }
  // The catalog is built with the policy, so --list-tools shows only what this mode allows, with
  // full details.
  const MCPCatalog catalog(makeCatalogTools(), makePolicy(*this));
  if (listTools) {
    printLine(json::encodeJSONText({{"tools", catalog.listTools(true)}}, true));
    return;
  }
  // The flush runs before dup so that buffered output is not later written into the protocol
  // stream.
  std::fflush(stdout);
  const int protocol = ::dup(STDOUT_FILENO);
  // If dup fails, the command stops before any descriptor is changed.
  if (protocol < 0)
    throw cli::ValidationError("Could not set up stdout for the MCP protocol.");
  // Until the server returns only the writer reaches the client; any other
  // output lands on standard error. Declared before the writer, which uses
  // the saved descriptor, so that it outlives it.
  const StandardOutputReturn givenBack(protocol);
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
  // With SIGPIPE ignored, a client that closes its pipe makes writes fail with an error instead of
  // killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  const ResolvedConfig config = resolveConnection(remote);
  warnAboutConnection(config);
  const MCPAPIClient api(config);
  MCPWriter writer(protocol);
  MCPAuditLog audit(auditLog);
  MCPServer server(catalog, api, writer, audit, kServerVersion);
  // The startup line goes to standard error, never into the protocol stream.
  writeAll(STDERR_FILENO, "zemk mcp: serving " + config.host + ":" + std::to_string(config.port) +
                              " in " + std::string(modeName(catalog.policy.mode)) + " mode\n");
  // This blocks until serving ends. The destructors then close the audit file and `givenBack`
  // restores standard output.
  server.serve(STDIN_FILENO);
}
