#pragma once
// The protocol channel: one whole JSON line per write, under one lock, on the
// copy of standard output made at start-up.

#include <mutex>

#include "client/text/json.hpp"
#include "client/write_all.hpp"

namespace mcp {

class MCPWriter {
public:
  explicit MCPWriter(int fd) : fd_(fd) {}
  // Writes the message's compact JSON text and a line feed; a failed write is dropped.
  void write(const json::Value &message);

private:
  int fd_; // never closed here
  std::mutex lock_;
};

} // namespace mcp
