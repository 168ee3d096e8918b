#pragma once
// Server answers as tool results: success or error for the assistant, short
// sentence or full JSON, secrets redacted, long texts cut.

#include <string>
#include <string_view>

#include "mcp/model.hpp"

namespace mcp {

inline constexpr size_t kResultTextLimit = 200000; // user-perceived characters
inline constexpr size_t kPreviewLimit = 2000;      // bytes of a body that is not JSON

MCPToolResult makeTextResult(std::string text, bool isError);
MCPToolResult makeJSONResult(const Value &value, bool isError);
MCPToolResult makeResultFromResponse(long status, std::string_view body);
std::string httpStatusText(long status, std::string_view detail);
Value redactSecrets(const Value &value);

} // namespace mcp
