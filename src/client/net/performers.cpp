/*
 * Builds API URLs from a resolved connection, sends token-carrying requests on the shared HTTP
 * session and hands each reply to a printer or back to the caller. The three URL helpers all go
 * through buildAPIURL and differ only in what an unbuildable URL does: give nothing, throw, or
 * print and exit. Each request starts from apiRequest; performGET runs a completion on the reply
 * and then flushes standard output, and the printing wrappers only pick the completion.
 * sendRequest alone returns the reply, turning a missing answer into an exception.
 */
#include "client/net/performers.hpp"

#include <cstdio>
#include <stdexcept>

#include "cli/command.hpp"
#include "cli/parser.hpp"
#include "client/output/printers.hpp"
#include "client/text/json.hpp"

std::optional<std::string> buildAPIURL(const ResolvedConfig &config, std::string_view path,
                                       const url::Query &query) {
  // Only the scheme is decided here, from config.secure; whether host, port and path make a URL is
  // left to url::build, whose empty result is passed on unchanged.
  return url::build(config.secure ? "https" : "http", config.host, config.port, path, query);
}

std::string apiURLOrThrow(const ResolvedConfig &config, std::string_view path,
                          const url::Query &query, std::string_view message) {
  auto built = buildAPIURL(config, path, query);
  if (!built)
    throw cli::ValidationError(std::string(message));
  return *built;
}

std::string apiURLOrExit(const ResolvedConfig &config, std::string_view path,
                         const url::Query &query) {
  auto built = buildAPIURL(config, path, query);
  if (!built) {
    printLine("❌ Failed to construct API URL");
    cli::exitProcess(1);
  }
  return *built;
}

http::Request apiRequest(std::string url, const std::string &token, std::string method,
                         std::chrono::milliseconds timeout) {
  http::Request request;
  request.url = std::move(url);
  request.method = std::move(method);
  // The token is added as given, with no check or trimming, so an empty token still sends the
  // header.
  request.headers.push_back({"X-Auth-Token", token});
  request.timeout = timeout;
  return request;
}

void performGET(const std::string &url, const std::string &token, const Completion &completion,
                std::chrono::milliseconds timeout) {
  // http::send blocks until the whole answer or an error, so the completion always runs before the
  // flush, and whatever it printed reaches standard output before this returns.
  completion(http::send(apiRequest(url, token, "GET", timeout)));
  std::fflush(stdout);
}

void sendActionRequest(const std::string &url, const std::string &token) {
  performGET(url, token, printActionResult);
}

void showVMState(const std::string &url, const std::string &token) {
  performGET(url, token, printVMState);
}

void runVMAction(std::string_view action, const std::string &name, const ResolvedConfig &config) {
  // The action is appended to the path as given and the name becomes the only query item, so
  // action "start" with name "web" asks for "/vm/start" with name=web.
  std::string url = apiURLOrExit(config, "/vm/" + std::string(action), {{"name", name}});
  sendActionRequest(url, config.token);
}

void performMethodRequest(const std::string &url, const std::string &token,
                          std::string_view method) {
  printTokenResult(http::send(apiRequest(url, token, std::string(method))));
  std::fflush(stdout);
}

RequestResult sendRequest(const std::string &url, const std::string &token, std::string_view method,
                          const std::optional<nlohmann::json> &body) {
  http::Request request = apiRequest(url, token, std::string(method));
  if (body) {
    auto text = json::write(*body);
    // Serialising happens before any send, so a body that cannot be written fails with nothing
    // sent and no Content-Type added.
    if (!text)
      throw std::runtime_error("The request body cannot be written as JSON.");
    request.body = std::move(*text);
    request.headers.push_back({"Content-Type", "application/json"});
  }
  http::Reply reply = http::send(request);
  // A transport error is thrown before the status is looked at; a server status such as 404 is not
  // an error here and comes back to the caller.
  if (reply.error)
    throw http::TransportFailure(*reply.error);
  if (!reply.hasResponse() || !reply.body)
    throw http::TransportFailure({http::ErrorKind::Other, "The server's answer was not valid."});
  return {reply.status, std::move(*reply.body)};
}

void fetchAndPrint(const std::string &url, const std::string &token, std::string_view format,
                   const FormatPrinter &printer) {
  // Capturing by reference is valid because performGET calls the completion before it returns.
  performGET(url, token, [&](const http::Reply &reply) { printer(reply, format); });
}

void fetchAndPrintKeyed(const std::string &url, const std::string &token, std::string_view key,
                        std::string_view format, const KeyedPrinter &printer) {
  performGET(url, token, [&](const http::Reply &reply) { printer(reply, format, key); });
}

void showList(const std::string &url, const std::string &token, std::string_view key,
              std::string_view format) {
  fetchAndPrintKeyed(url, token, key, format, printListItems);
}
