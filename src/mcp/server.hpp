#pragma once
// The JSON-RPC line server: one request per line of standard input, one reply
// per line on the protocol channel. Every method but tools/call is answered at
// once; each tools/call runs on a thread of its own and can be cancelled.

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "client/locked.hpp"
#include "mcp/api.hpp"
#include "mcp/audit.hpp"
#include "mcp/model.hpp"
#include "mcp/writer.hpp"

namespace mcp {

inline constexpr const char *kLatestProtocolVersion = "2025-06-18";

class MCPServer {
public:
  MCPServer(const MCPCatalog &catalog, const MCPAPIClient &api, MCPWriter &writer,
            MCPAuditLog &audit, std::string version)
      : catalog(catalog), api(api), writer(writer), audit(audit), version(std::move(version)) {}

  // Reads `fd` to its end, then waits for the running tool calls.
  void serve(int fd);
  // One non-empty, trimmed line.
  void handleLine(const std::string &line);
  // Waits until no tool call is running.
  void waitForCalls();

  std::string makeInstructions() const;

private:
  struct State {
    std::string protocolVersion = kLatestProtocolVersion;
    std::map<std::string, std::shared_ptr<http::Cancellation>> tasks;
  };

  // `requestID`: the params' "requestId" as sent, when there is one.
  void handleNotification(const std::string &method, const std::optional<Value> &requestID);
  Value handleInitialize(const Value &params);
  void handleToolsCall(const Value &id, const Value &params, const std::string &line);
  void runToolCall(const std::string &key, const std::string &line, const std::string &tool,
                   bool structured, const std::shared_ptr<http::Cancellation> &cancellation);
  void sendResult(const Value &id, Value result);
  void sendError(const Value &id, int code, const std::string &message);
  bool latestVersionNegotiated();
  void leaveGroup();

  const MCPCatalog &catalog;
  const MCPAPIClient &api;
  MCPWriter &writer;
  MCPAuditLog &audit;
  const std::string version;
  Locked<State> state;

  std::mutex groupLock_;
  std::condition_variable groupDone_;
  size_t running_ = 0;
};

// "s:" + a text id, "n:" + the JSON text of any other id.
std::string taskKey(const Value &id);

} // namespace mcp
