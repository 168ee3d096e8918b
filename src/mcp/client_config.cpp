/*
 * Produces what an MCP client needs to start this program as a server. It finds the program's
 * absolute path, builds the argument list that reproduces the current mcp options, and wraps both
 * either in one command line (for "claude-code") or in a JSON "mcpServers" object (for the other
 * clients). `programPath` tries the first process argument, then /proc/self/exe, and finally falls
 * back to the bare name "zemk".
 */
#include "mcp/client_config.hpp"

#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "client/text/text.hpp"
#include "mcp/audit.hpp"
#include "mcp/command.hpp"
#include "mcp/writer.hpp"

namespace mcp {

namespace {

// The first process argument, as the kernel keeps it.
std::string firstArgument() {
  // /proc/self/cmdline separates arguments with NUL bytes, so reading up to the first NUL gives
  // argv[0].
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string arg;
  std::getline(in, arg, '\0');
  return arg;
}

std::optional<std::string> resolvedExecutable(const std::string &path) {
  if (path.empty())
    return std::nullopt;
  char buf[PATH_MAX];
  // realpath resolves a relative argv[0] against the current directory. A bare name that is only
  // found through PATH fails here, and the caller falls back to /proc/self/exe.
  if (realpath(path.c_str(), buf) == nullptr || access(buf, X_OK) != 0)
    return std::nullopt;
  return std::string(buf);
}

std::string quotedIfSpaced(const std::string &word) {
  // Only spaces trigger quoting; other shell-special characters are passed through as they are.
  return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

} // namespace

std::string programPath() {
  if (auto p = resolvedExecutable(firstArgument()))
    return *p;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty())
    return self.string();
  return "zemk";
}

std::vector<std::string> makeServerArguments(const MCP &o) {
  std::vector<std::string> args = {"mcp"};
  const auto add = [&](std::initializer_list<std::string> words) {
    args.insert(args.end(), words);
  };
  if (o.remote.profile)
    add({"--profile", *o.remote.profile});
  if (o.remote.server)
    add({"--server", *o.remote.server});
  if (o.remote.port)
    add({"--port", std::to_string(*o.remote.port)});
  if (o.remote.secure)
    add({"--secure"});
  if (o.remote.trustCertificate)
    add({"--trust-certificate"});
  // "operate" is the default mode, so it is left out of the arguments. Any other mode is written
  // lowercased.
  if (const std::string mode = text::toLower(o.mode); mode != "operate")
    add({"--mode", mode});
  if (o.allowDestructive)
    add({"--allow-destructive"});
  if (o.allowAdmin)
    add({"--allow-admin"});
  if (o.allowSecrets)
    add({"--allow-secrets"});
  for (const std::string &vm : o.allowVm)
    add({"--allow-vm", vm});
  if (o.auditLog) {
    std::string path = *o.auditLog;
    // The path is written expanded and normalized. With HOME=/home/u, "~/a/../log" becomes
    // "/home/u/log".
    if (path.starts_with("~"))
      path = std::filesystem::path(expandTilde(path)).lexically_normal().string();
    add({"--audit-log", path});
  }
  return args;
}

std::string makeClientConfig(const std::string &client, const MCP &options) {
  const std::string program = programPath();
  const std::vector<std::string> args = makeServerArguments(options);
  // With --server but no --profile the token must come from the environment, so a ZEMK_TOKEN
  // placeholder is shown instead of any real token.
  const bool tokenHint = options.remote.server && !options.remote.profile;
  if (client == "claude-code") {
    std::string line = "claude mcp add halvora";
    if (tokenHint)
      line += " --env ZEMK_TOKEN=<token>";
    line += " -- " + quotedIfSpaced(program);
    for (const std::string &a : args)
      line += " " + quotedIfSpaced(a);
    return line;
  }
  json::Value entry = {{"command", program}, {"args", args}};
  if (tokenHint)
    entry["env"] = {{"ZEMK_TOKEN", "<token>"}};
  // Any client other than "cursor" gets the desktop-settings hint.
  const std::string target = client == "cursor"
                                 ? "~/.cursor/mcp.json"
                                 : "Claude Desktop (Settings > Developer > Edit Config)";
  writeAll(STDERR_FILENO,
           "Add this to " + target + " (merge into an existing \"mcpServers\" object):\n");
  // The hint line went to standard error, so standard output holds only this JSON.
  return json::encodeJSONText({{"mcpServers", {{"halvora", entry}}}}, true);
}

} // namespace mcp
