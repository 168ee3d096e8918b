/*
 * The MCP server's path to the Halvora API: queryValue and buildQueryItems turn a call's checked
 * arguments into query items, makeRequestURL builds the URL and escapes "+", send issues the
 * request through the shared HTTP session, and performToolRequest turns the reply into a tool
 * result. Each failure on the way becomes an MCPToolError whose sentence may name the server's
 * address but not the path or query. send refuses at once when the configuration is not remote,
 * before any URL is built. sendToolGET is the variant that returns the raw reply instead of a
 * result.
 */
#include "mcp/api.hpp"

#include <charconv>
#include <cmath>

#include "client/net/performers.hpp"
#include "mcp/results.hpp"

namespace mcp {

namespace {

const std::string kLocalMode =
    "Local mode is only supported on macOS. Connect to a remote Mac with --server and --token.";

} // namespace

std::string floatText(double d) {
  char buf[64];
  // With no format, std::to_chars gives the shortest text that reads back as d; when it fails, s
  // stays empty and the result is ".0".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  std::string s(buf, ec == std::errc() ? end : buf);
  // 5 gives "5", so ".0" is appended to make "5.0"; "0.25" and "1e+20" stay as they are, as do
  // "nan" and "inf", which contain "n".
  if (s.find_first_of(".eEn") == std::string::npos) // "n": nan and inf stay as they are
    s += ".0";
  return s;
}

std::string MCPAPIClient::displayAddress() const {
  return std::string(cfg.secure ? "https" : "http") + "://" + cfg.host + ":" +
         std::to_string(cfg.port);
}

std::string MCPAPIClient::makeRequestURL(std::string_view path, const url::Query &items) const {
  std::optional<std::string> built = buildAPIURL(cfg, path, items);
  if (!built)
    throw MCPToolError("Could not build the request URL for " + std::string(path) + ".");
  std::string &u = *built;
  // The query is everything after the path's own text; a plus there would read as a space.
  const size_t query = u.find('?', u.find("://") + 3);
  if (query != std::string::npos)
    for (size_t i = u.find('+', query); i != std::string::npos; i = u.find('+', i + 3))
      u.replace(i, 1, "%2B");
  return u;
}

std::string MCPAPIClient::describeConnectionError(const http::TransportError &error) const {
  const std::string address = displayAddress();
  // TLS failures carry the transport's description and a trust-store hint, the three unreachable
  // kinds get advice that depends on isRemote, and timeouts get a short sentence; Cancelled and
  // Other fall through to the generic sentence below.
  switch (error.kind) {
  case http::ErrorKind::TLS:
    return "The HTTPS connection to " + address + " failed (" + error.description +
           "). Install the server certificate in this system's trust store.";
  case http::ErrorKind::HostNotFound:
  case http::ErrorKind::CannotConnect:
  case http::ErrorKind::ConnectionLost:
    if (cfg.isRemote)
      return "Cannot reach Halvora at " + address +
             ". Check that the Mac is on, Halvora is running, and the CLI server and external "
             "access are enabled in its Settings.";
    return "Cannot reach Halvora at " + address +
           ". Check that Halvora is running and the CLI server is enabled (Settings > Enable CLI "
           "Server).";
  case http::ErrorKind::TimedOut:
    return "Halvora at " + address + " did not answer in time.";
  case http::ErrorKind::Cancelled:
  case http::ErrorKind::Other:
    break;
  }
  return "Request to Halvora failed: " + error.description;
}

http::Reply MCPAPIClient::send(std::string_view method, std::string_view path,
                               const url::Query &items,
                               const std::shared_ptr<http::Cancellation> &cancellation,
                               std::optional<std::string> jsonBody) const {
  if (!cfg.isRemote)
    throw MCPToolError(kLocalMode);
  http::Request request =
      apiRequest(makeRequestURL(path, items), cfg.token, std::string(method), kToolRequestTimeout);
  request.cancellation = cancellation;
  if (jsonBody) {
    request.headers.push_back({"Content-Type", "application/json"});
    request.body = std::move(jsonBody);
  }
  // The session pointer is copied out under the lock, so the lock is not held while the request
  // runs.
  std::shared_ptr<http::Session> session =
      http::sharedSession().withLock([](auto &s) { return s; });
  http::Reply reply = session->send(request);
  // Only transport failures and replies without a response throw; any HTTP status, errors
  // included, is returned for the caller to judge.
  if (reply.error)
    throw MCPToolError(describeConnectionError(*reply.error));
  if (!reply.hasResponse())
    throw MCPToolError("Halvora returned an invalid response.");
  return reply;
}

std::string
MCPAPIClient::requestInstallationID(const std::shared_ptr<http::Cancellation> &cancellation) const {
  http::Reply reply = send("GET", "/api/installation-id", {}, cancellation);
  // A missing body parses as empty text; invalid JSON, no "installationId", a non-string or an
  // empty string all end at the throw below.
  if (auto v = json::parseJSONLine(reply.body.value_or("")))
    if (const Value *id = json::member(*v, "installationId"); id && id->is_string())
      if (std::string s = id->get<std::string>(); !s.empty())
        return s;
  throw MCPToolError(
      "Could not fetch the server's installation ID (needed to encrypt the password).");
}

std::optional<std::string> queryValue(const MCPParam &param, const Value &value) {
  switch (param.type) {
  case MCPParamType::string:
    // A non-string value still sends the item, with empty text.
    return value.is_string() ? value.get<std::string>() : std::string();
  case MCPParamType::integer:
    // A checked integer keeps all its digits, also beyond what a double holds exactly.
    if (value.is_number_integer())
      return value.dump();
    // A value that is not a whole number sends "0"; a float such as 3.0 goes through
    // extractWholeNumber.
    return std::to_string(json::extractWholeNumber(&value).value_or(0));
  case MCPParamType::number:
    return floatText(json::extractNumber(&value).value_or(0.0));
  case MCPParamType::boolean: {
    // Anything but a JSON true counts as false; trueFalse always sends an item, while both flag
    // encodings send one only when the value is true.
    const bool on = value.is_boolean() && value.get<bool>();
    switch (param.boolEncoding) {
    case MCPBoolEncoding::trueFalse:
      return on ? "true" : "false";
    case MCPBoolEncoding::flagTrue:
      return on ? std::optional<std::string>("true") : std::nullopt;
    case MCPBoolEncoding::flagOne:
      return on ? std::optional<std::string>("1") : std::nullopt;
    }
    return std::nullopt;
  }
  case MCPParamType::stringArray: {
    // A non-array, or any non-string element, sends empty text; ["a","b"] sends "a,b".
    if (!value.is_array())
      return std::string();
    std::string joined;
    for (size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_string())
        return std::string();
      joined += (i ? "," : "") + value[i].get<std::string>();
    }
    return joined;
  }
  case MCPParamType::object:
    return json::encodeJSONText(value);
  }
  return std::nullopt;
}

url::Query buildQueryItems(const MCPCall &call, url::Query leading) {
  url::Query items = std::move(leading);
  for (const MCPParam &p : call.action.params) {
    // Parameters without a query key never reach the URL.
    if (!p.api)
      continue;
    // A given argument wins over apiDefault, even when it sends nothing: a false flag adds no item
    // and the default is not used.
    if (const Value *v = call.args.find(p.name)) {
      if (auto text = queryValue(p, *v))
        items.push_back({*p.api, std::move(*text)});
    } else if (p.apiDefault) {
      items.push_back({*p.api, *p.apiDefault});
    }
  }
  return items;
}

MCPToolResult performToolRequest(const MCPCall &call, std::string_view path,
                                 std::string_view method, url::Query leading,
                                 const url::Query &trailing) {
  url::Query items = buildQueryItems(call, std::move(leading));
  // Final order: leading items, then parameter items, then trailing items.
  items.insert(items.end(), trailing.begin(), trailing.end());
  http::Reply reply = call.api.send(method, path, items, call.cancellation);
  return makeResultFromResponse(reply.status, reply.body.value_or(""));
}

MCPToolResult performToolGET(const MCPCall &call, std::string_view path) {
  return performToolRequest(call, path);
}

// Skips buildQueryItems and makeResultFromResponse: exactly `items` go out, and the caller reads
// the raw reply.
http::Reply sendToolGET(const MCPCall &call, std::string_view path, const url::Query &items) {
  return call.api.send("GET", path, items, call.cancellation);
}

} // namespace mcp
