#pragma once
// The vocabulary of the MCP server: tools, their actions and parameters, the
// policy chosen at start-up, the arguments a run reads and the result it gives.
//
// A tool is data. An action names its tier, its parameters (type, query key,
// encoding, range, enum, secret and VM-name marks) and the function that runs
// it; listing, schemas, validation, policy and auditing read that data and are
// written once (listing.cpp, call.cpp). Runs live in tools/, one file per
// tool family.

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "client/text/json.hpp"

namespace http {
class Cancellation;
}

namespace mcp {

using json::Value;

// A failure told to the assistant: one complete sentence.
struct MCPToolError : std::runtime_error {
  explicit MCPToolError(const std::string &message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

// The call's task was cancelled before its run could finish.
struct MCPCancelled : std::runtime_error {
  MCPCancelled() : std::runtime_error("Cancelled.") {}
};

// Names joined by ", ".
std::string joinedNames(const std::vector<std::string> &names);
// A comma-separated text as names: each piece trimmed of horizontal white space, empty ones
// dropped.
std::vector<std::string> splitNames(std::string_view text);

enum class MCPTier { read = 0, operate = 1, change = 2, destructive = 3, admin = 4 };
std::optional<MCPTier> tierFromRaw(int raw);
std::string_view tierName(MCPTier tier);

enum class MCPMode { read, operate, full };
// Only the exact raw value ("read", "operate", "full") makes a mode.
std::optional<MCPMode> modeFromRaw(std::string_view raw);
std::string_view modeName(MCPMode mode);

struct MCPPolicy {
  MCPMode mode = MCPMode::operate;
  bool allowDestructive = false;
  bool allowAdmin = false;
  bool allowSecrets = false;
  // Trimmed, lower-cased names; absent: every VM is allowed.
  std::optional<std::set<std::string>> vmAllowlist;
};

enum class MCPParamType { string, integer, number, boolean, stringArray, object };
enum class MCPBoolEncoding { trueFalse, flagTrue, flagOne };

struct MCPParam {
  std::string name{};
  MCPParamType type = MCPParamType::string;
  std::string description{};
  bool required = false;
  std::optional<std::vector<std::string>> enumValues{};
  std::optional<std::string> api{}; // the query key; absent: never sent by buildQueryItems
  MCPBoolEncoding boolEncoding = MCPBoolEncoding::trueFalse;
  std::optional<std::string> apiDefault{}; // sent under `api` when the argument is absent
  bool secret = false;
  bool vmName = false;
  std::optional<double> minimum{};
  std::optional<double> maximum{};
};

// The checked arguments of one call: a JSON object without nulls or "action".
struct MCPArgs {
  Value values = Value::object();

  const Value *find(std::string_view key) const { return json::member(values, key); }
  bool has(std::string_view key) const { return find(key) != nullptr; }
  std::optional<std::string> readString(std::string_view key) const;
  std::optional<double> readNumber(std::string_view key) const;
  std::optional<bool> readBool(std::string_view key) const;
  std::optional<Value> readObject(std::string_view key) const;
  // Throws MCPToolError "'<key>' is required." when absent or not text.
  std::string requireString(std::string_view key) const;
};

struct MCPToolResult {
  std::vector<Value> content;
  std::optional<Value> structured;
  bool isError = false;
};
Value textItem(std::string text);
MCPToolResult prependingText(std::string text, MCPToolResult result);
MCPToolResult appendingText(std::string text, MCPToolResult result);

class MCPAPIClient;
struct MCPAction;

// What a run receives. The cancellation is the call's task's: requests sent
// for the call carry it, so cancelling the task ends them early.
struct MCPCall {
  MCPArgs args;
  const MCPAPIClient &api;
  const MCPPolicy &policy;
  const MCPAction &action;
  std::shared_ptr<http::Cancellation> cancellation;
};

using MCPRun = std::function<MCPToolResult(const MCPCall &)>;
using MCPValidate = std::function<void(const MCPArgs &)>;

struct MCPAction {
  std::string name{};
  MCPTier tier = MCPTier::read;
  std::string summary{};
  std::vector<std::string> cli{};
  std::vector<MCPParam> params{};
  MCPRun run{};
  MCPValidate validate{};
};

struct MCPTool {
  std::string name{};
  std::string title{};
  std::string description{};
  std::vector<MCPAction> actions{};
};

// The outcome word of a call, as the audit log records it.
struct MCPCallOutcome {
  MCPToolResult result;
  std::string outcome; // ok, error, denied, invalid, unknown-tool, cancelled
};

class MCPCatalog {
public:
  MCPCatalog(std::vector<MCPTool> tools, MCPPolicy policy)
      : tools(std::move(tools)), policy(std::move(policy)) {}

  const std::vector<MCPTool> tools;
  const MCPPolicy policy;

  bool isTierAllowed(MCPTier tier) const;
  bool isActionAllowed(const MCPAction &action) const;
  std::vector<const MCPAction *> allowedActions(const MCPTool &tool) const;
  std::vector<const MCPParam *> visibleParams(const MCPAction &action) const;

  // The tool list (listing.cpp); `full` adds titles and annotations.
  Value listTools(bool full) const;

  // Runs one call to its end (call.cpp); never throws.
  MCPCallOutcome callTool(const std::string &name, Value arguments, const MCPAPIClient &api,
                          std::shared_ptr<http::Cancellation> cancellation) const;
};

} // namespace mcp
