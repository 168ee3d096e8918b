#pragma once
// The MCP server's own client of the Halvora API. It never prints: an answer
// becomes a tool result, a failure an MCPToolError with a sentence for the
// assistant. No error text carries the request's URL or its query.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "client/locked.hpp"
#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "client/net/url.hpp"
#include "mcp/model.hpp"

namespace mcp {

inline constexpr std::chrono::milliseconds kToolRequestTimeout = std::chrono::seconds(120);

class MCPAPIClient {
public:
  explicit MCPAPIClient(ResolvedConfig config) : cfg(std::move(config)) {}

  const ResolvedConfig cfg;
  Locked<bool> appVerified{false};

  // "http(s)://host:port", the host as resolved (never bracketed).
  std::string displayAddress() const;
  // The request URL; "+" in the query is sent as %2B. Throws MCPToolError.
  std::string makeRequestURL(std::string_view path, const url::Query &items) const;
  std::string describeConnectionError(const http::TransportError &error) const;

  // Sends one request by the recipe every tool follows (local-mode refusal,
  // URL, token header, 120 s idle timeout, the call's cancellation) and
  // returns the HTTP answer whatever its status. Throws MCPToolError.
  http::Reply send(std::string_view method, std::string_view path, const url::Query &items,
                   const std::shared_ptr<http::Cancellation> &cancellation,
                   std::optional<std::string> jsonBody = std::nullopt) const;

  // The server's installation id (to encrypt secrets). Throws MCPToolError.
  std::string requestInstallationID(const std::shared_ptr<http::Cancellation> &cancellation) const;
};

// The leading items, then one item per parameter of the call's action that
// has a query key and a value (or an api default), in parameter order.
url::Query buildQueryItems(const MCPCall &call, url::Query leading = {});

// Sends the call's request and turns the answer into the result
// (makeResultFromResponse). Throws MCPToolError.
MCPToolResult performToolRequest(const MCPCall &call, std::string_view path,
                                 std::string_view method = "GET", url::Query leading = {},
                                 const url::Query &trailing = {});
MCPToolResult performToolGET(const MCPCall &call, std::string_view path);

// An inline request of a run: GET `path` with exactly `items`.
http::Reply sendToolGET(const MCPCall &call, std::string_view path, const url::Query &items);

// The shortest text that reads back as `d`, always with a fraction or an exponent (5.0, 0.25).
std::string floatText(double d);

// The text a query item carries for one checked argument value; nothing when
// the value sends no item (a false flag).
std::optional<std::string> queryValue(const MCPParam &param, const Value &value);

} // namespace mcp
