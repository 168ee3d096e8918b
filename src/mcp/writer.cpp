#include "mcp/writer.hpp"

namespace mcp {

void MCPWriter::write(const json::Value &message) {
  const std::string line = json::encodeJSONText(message) + "\n"; // built outside the lock
  std::lock_guard guard(lock_);
  writeAll(fd_, line);
}

} // namespace mcp
