/*
 * Implements the shared reply printers: the writers for standard output and error, the body
 * helpers, and the step functions that each specific printer chains before its own rendering. Each
 * step prints and returns true, or gives nothing, when it has handled the reply, so a caller stops
 * at the first step that did. Both writers pass text through terminal::forTerminal for their own
 * stream first.
 */
#include "client/output/printers.hpp"

#include <unistd.h>

#include <cstdio>

#include "client/terminal.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using JSON = nlohmann::json;

// Case-insensitive, so "Success" and "SUCCESS" both count; any other result, including empty, is
// treated as an error.
bool isSuccess(std::string_view result) { return text::toLower(result) == "success"; }

} // namespace

void printLine(std::string_view line) {
  // Written in one fwrite call with no flush; printErrorLine flushes it before writing to standard
  // error.
  std::string out = terminal::forTerminal(line, STDOUT_FILENO);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

void printErrorLine(std::string_view line) {
  // Standard output is flushed first so the error appears after everything already printed, then
  // standard error is flushed as well.
  std::fflush(stdout);
  std::string out = terminal::forTerminal(line, STDERR_FILENO) + "\n";
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

std::string bodyText(const http::Reply &reply) {
  return reply.body ? text::utf8Lossy(*reply.body) : std::string();
}

std::optional<nlohmann::json> parseBody(const http::Reply &reply) {
  if (!reply.body)
    return std::nullopt;
  return json::read(*reply.body);
}

bool printReplyFailure(const http::Reply &reply) {
  if (reply.error) {
    printLine("❌ API error: " + reply.error->description);
  } else if (!reply.hasResponse()) {
    printLine("❌ Invalid HTTP response");
  } else if (!reply.body) {
    printLine("❌ Empty response");
  } else {
    return false;
  }
  return true;
}

bool printFailedStatus(const http::Reply &reply) {
  if (isSuccessStatus(reply.status))
    return false;
  // Dereferences body, so callers must have passed printReplyFailure, which rules out a missing
  // body.
  printLine(formatHTTPErrorText(*reply.body, reply.status));
  return true;
}

bool printCommonReply(const http::Reply &reply, std::string_view format) {
  if (printReplyFailure(reply))
    return true;
  if (!isSuccessStatus(reply.status)) {
    // In JSON mode the error line is still JSON, built by formatHTTPErrorJSON.
    printLine(isJSONFormat(format) ? formatHTTPErrorJSON(*reply.body, reply.status)
                                   : formatHTTPErrorText(*reply.body, reply.status));
    return true;
  }
  if (isJSONFormat(format)) {
    printLine(bodyText(reply));
    return true;
  }
  return false;
}

bool printResultError(const nlohmann::json &value) {
  auto message = fields::string(value, "message");
  // Both parts are required: a text "message" alone, or result "error" without a text message, is
  // not an error report.
  if (!message || fields::string(value, "result") != "error")
    return false;
  printLine("❌ " + *message);
  return true;
}

std::optional<nlohmann::json> replyObject(const http::Reply &reply) {
  auto value = parseBody(reply);
  if (!value || !value->is_object()) {
    printLine(bodyText(reply));
    return std::nullopt;
  }
  if (printResultError(*value))
    return std::nullopt;
  return value;
}

std::optional<nlohmann::json> singleObjectReply(const http::Reply &reply, std::string_view format) {
  if (printCommonReply(reply, format))
    return std::nullopt;
  return replyObject(reply);
}

std::string formatHTTPErrorText(std::string_view body, long status) {
  std::string head = "❌ HTTP " + std::to_string(status) + ": ";
  // An object whose message is empty or not a text falls back to the whole body; e.g. 404 with
  // {"message":"no VM"} gives "❌ HTTP 404: no VM".
  if (auto value = json::read(body); value && value->is_object()) {
    std::string message = fields::textOr(*value, "message", "");
    if (!message.empty())
      return head + message;
  }
  return head + text::utf8Lossy(body);
}

std::string formatHTTPErrorJSON(std::string_view body, long status) {
  std::string bodyString = text::utf8Lossy(body);
  // An object or array body passes through unchanged; anything else is wrapped, e.g. 500 with body
  // oops gives {"message":"HTTP 500: oops","result":"error"}.
  if (auto value = json::read(body); value && (value->is_object() || value->is_array()))
    return bodyString;
  JSON error = {{"result", "error"},
                {"message", "HTTP " + std::to_string(status) + ": " + bodyString}};
  return json::encodeJSONText(error);
}

void printActionResult(const http::Reply &reply) {
  if (printReplyFailure(reply))
    return;
  if (printFailedStatus(reply))
    return;
  auto value = parseBody(reply);
  if (!value || !value->is_object()) {
    printLine(bodyText(reply));
    return;
  }
  // A "results" array takes precedence over a top-level result and message.
  if (const JSON *results = fields::arrayOf(*value, "results", fields::isObject)) {
    for (const JSON &e : *results) {
      std::string name = fields::textOr(e, "name", "?");
      std::string message = fields::textOr(e, "message", "");
      if (isSuccess(fields::textOr(e, "result", "")))
        printLine(name + ": " + message);
      else
        printLine(name + ": error \u2013 " + message);
    }
    return;
  }
  auto result = fields::string(*value, "result");
  auto message = fields::string(*value, "message");
  // Both must be texts; otherwise the raw body is printed.
  if (result && message) {
    printLine(isSuccess(*result) ? "Request completed successfully." : "Request errored.");
    printLine(*message);
    return;
  }
  printLine(bodyText(reply));
}

void printTokenResult(const http::Reply &reply) {
  if (reply.error) {
    printLine("❌ API error: " + reply.error->description);
    return;
  }
  // Unlike printReplyFailure, a missing response and a missing body share one message.
  if (!reply.hasResponse() || !reply.body) {
    printLine("❌ Invalid response");
    return;
  }
  if (printFailedStatus(reply))
    return;
  auto value = parseBody(reply);
  auto result = value ? fields::string(*value, "result") : std::nullopt;
  if (!result) {
    printLine(bodyText(reply));
    return;
  }
  if (isSuccess(*result)) {
    printLine("✓ Success.");
    return;
  }
  // A failed result without a text message shows the whole body after "✗ ".
  printLine("✗ " + fields::textOr(*value, "message", bodyText(reply)));
}

void printListItems(const http::Reply &reply, std::string_view format, std::string_view key) {
  auto value = singleObjectReply(reply, format);
  if (!value)
    return;
  if (const JSON *list = fields::arrayOf(*value, key, fields::isText)) {
    // An empty array prints "(none)", and the loop then adds nothing.
    if (list->empty())
      printLine("(none)");
    for (const JSON &item : *list)
      printLine(item.get<std::string>());
    return;
  }
  // Reached when arrayOf finds no array of texts under key.
  printLine(bodyText(reply));
}

void printVMState(const http::Reply &reply) {
  // Always text format, so JSON output never applies here.
  auto value = singleObjectReply(reply, "text");
  if (!value)
    return;
  // "state" wins over "message"; with neither a text, "unknown" is printed.
  printLine(fields::textOr(*value, "state", fields::textOr(*value, "message", "unknown")));
}
