#pragma once
// The audit log: one record per finished tool call, echoed on standard error
// and, with --audit-log, appended to a file created with mode 0600. A record
// keeps identifying names only, never other argument values.

#include <mutex>
#include <optional>
#include <string>

#include "client/text/json.hpp"

namespace mcp {

class MCPAuditLog {
public:
  // Opens (creating with mode 0600) the file at `path`, a leading tilde
  // expanded; says so on standard error when it cannot.
  explicit MCPAuditLog(const std::optional<std::string> &path);
  ~MCPAuditLog();
  MCPAuditLog(const MCPAuditLog &) = delete;
  MCPAuditLog &operator=(const MCPAuditLog &) = delete;

  void record(const std::string &tool, const json::Value &arguments, const std::string &outcome,
              long long milliseconds);

private:
  int fd_ = -1;
  std::mutex lock_;
};

// The record of one call (without the file or the echo).
json::Value makeAuditRecord(const std::string &time, const std::string &tool,
                            const json::Value &arguments, const std::string &outcome,
                            long long milliseconds);

// "~" or "~user" at the start of `path` replaced by that home directory.
std::string expandTilde(const std::string &path);

} // namespace mcp
