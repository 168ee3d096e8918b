#pragma once
// The request recipe and the performers. A command resolves its connection,
// builds its URL (scheme from `secure`, host, port, path, query items in the
// command's order), and hands it with the token to a performer, which sends
// it on the shared session with the header "X-Auth-Token" and has the answer
// printed before it returns. Server and transport failures are printed on
// standard output and leave the exit status at 0.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "client/net/url.hpp"

// ---- URLs --------------------------------------------------------------------

// The URL of `path` with `query` on the resolved server; nothing when it
// cannot be built (a negative port, an impossible host).
std::optional<std::string> buildAPIURL(const ResolvedConfig &config, std::string_view path,
                                       const url::Query &query = {});

// The same, throwing cli::ValidationError(message) when it cannot be built.
std::string apiURLOrThrow(const ResolvedConfig &config, std::string_view path,
                          const url::Query &query = {},
                          std::string_view message = "Failed to construct API URL");

// The same, printing "❌ Failed to construct API URL" on standard output and
// ending the process with status 1 when it cannot be built.
std::string apiURLOrExit(const ResolvedConfig &config, std::string_view path,
                         const url::Query &query = {});

// ---- requests ----------------------------------------------------------------

// A request carrying the token as "X-Auth-Token".
http::Request apiRequest(std::string url, const std::string &token, std::string method = "GET",
                         std::chrono::milliseconds timeout = http::kRequestTimeout);

using Completion = std::function<void(const http::Reply &)>;
using FormatPrinter = std::function<void(const http::Reply &, std::string_view format)>;
using KeyedPrinter =
    std::function<void(const http::Reply &, std::string_view format, std::string_view key)>;

// GET `url` and hand the answer to `completion`.
void performGET(const std::string &url, const std::string &token, const Completion &completion,
                std::chrono::milliseconds timeout = http::kRequestTimeout);

// GET, printed by printActionResult.
void sendActionRequest(const std::string &url, const std::string &token);

// GET, printed by printVMState.
void showVMState(const std::string &url, const std::string &token);

// GET "/vm/" + action with the one item "name" = `name` as typed, printed by
// printActionResult. A URL that cannot be built: "❌ Failed to construct API
// URL" on standard output, status 1.
void runVMAction(std::string_view action, const std::string &name, const ResolvedConfig &config);

// `method` ("PUT", "POST", "DELETE") without a body, printed by printTokenResult.
void performMethodRequest(const std::string &url, const std::string &token,
                          std::string_view method);

struct RequestResult {
  long status = 0;
  std::string body;
};

// Sends `method` with `body` (compact JSON, "Content-Type: application/json")
// when given and returns the status and body whatever the status. Throws
// std::runtime_error when the body cannot be written (nothing is sent) and
// http::TransportFailure when no HTTP answer with a body arrives.
RequestResult sendRequest(const std::string &url, const std::string &token, std::string_view method,
                          const std::optional<nlohmann::json> &body = std::nullopt);

// GET, printed by `printer` with `format` (a launcher may pass its own text).
void fetchAndPrint(const std::string &url, const std::string &token, std::string_view format,
                   const FormatPrinter &printer);

// GET, printed by `printer` with `format` and `key`.
void fetchAndPrintKeyed(const std::string &url, const std::string &token, std::string_view key,
                        std::string_view format, const KeyedPrinter &printer);

// GET, printed by printListItems with `key`.
void showList(const std::string &url, const std::string &token, std::string_view key,
              std::string_view format);
