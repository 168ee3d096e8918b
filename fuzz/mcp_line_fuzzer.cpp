// libFuzzer target: one input line through the MCP line handler (every method,
// tool calls included, against a server that is never contacted), and the
// same bytes through the JSON reader and writer. Audit records echo on standard
// error: run with -close_fd_mask=2 (crash reports still show).

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "mcp/api.hpp"
#include "mcp/audit.hpp"
#include "mcp/server.hpp"
#include "mcp/tools/tools.hpp"
#include "mcp/writer.hpp"

namespace {

struct Fixture {
  mcp::MCPCatalog catalog{mcp::makeCatalogTools(),
                          {mcp::MCPMode::full, true, true, true, std::set<std::string>{"web"}}};
  // Not remote: every tool run ends at the local-mode refusal, before any request.
  mcp::MCPAPIClient api{ResolvedConfig{"127.0.0.1", 1, "t", false, false, false}};
  mcp::MCPWriter writer{::open("/dev/null", O_WRONLY)};
  mcp::MCPAuditLog audit{std::nullopt};
  mcp::MCPServer server{catalog, api, writer, audit, "2.0"};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Fixture f;
  const std::string line(reinterpret_cast<const char *>(data), size);
  if (auto v = json::parseJSONLine(line))
    (void)json::encodeJSONText(*v, size % 2 == 0);
  if (!line.empty())
    f.server.handleLine(line);
  f.server.waitForCalls();
  return 0;
}
