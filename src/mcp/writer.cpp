#include "mcp/writer.hpp"

#include <unistd.h>

#include <cerrno>

namespace mcp {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void MCPWriter::write(const json::Value &message) {
  const std::string line = json::encodeJSONText(message) + "\n"; // built outside the lock
  std::lock_guard guard(lock_);
  writeAll(fd_, line);
}

} // namespace mcp
