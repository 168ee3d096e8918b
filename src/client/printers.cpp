/*
 * Shared printing of server replies to standard output, built in layers. printReplyFailure handles
 * replies without a usable body. printCommonReply adds non-2xx statuses and raw JSON output.
 * replyObject and singleObjectReply then parse one object and stop on a "result" "error" message.
 * The specific printers for action results, token results, list items and VM state build on these
 * layers. They fall back to the raw body text whenever the JSON is not shaped as they expect. A
 * helper that returns true or nullopt has already printed, so its caller only returns.
 */
#include "client/printers.hpp"

#include <algorithm>
#include <cstdio>

#include "client/json.hpp"
#include "client/text.hpp"

namespace {

using JSON = nlohmann::json;

std::optional<JSON> parseJSON(std::string_view bytes) {
  // Parsing with exceptions turned off marks invalid input as discarded instead of throwing, so a
  // malformed body becomes nullopt.
  JSON value = JSON::parse(bytes, nullptr, false);
  if (value.is_discarded())
    return std::nullopt;
  return value;
}

// The text under `key` of an object, or `fallback` when it is missing or not a text.
std::string textOr(const JSON &object, const char *key, std::string fallback) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    return fallback;
  return it->get<std::string>();
}

bool hasText(const JSON &object, const char *key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string();
}

// The comparison ignores case, so "Success" and "SUCCESS" both count.
bool isSuccess(std::string_view result) { return text::toLower(result) == "success"; }

} // namespace

void printLine(std::string_view line) {
  // The newline is appended to a copy so that text and line end go out in one fwrite.
  std::string out(line);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stdout);
}

std::string bodyText(const http::Reply &reply) {
  // A reply without a body gives an empty text.
  return reply.body ? text::utf8Lossy(*reply.body) : std::string();
}

std::optional<nlohmann::json> parseBody(const http::Reply &reply) {
  if (!reply.body)
    return std::nullopt;
  return parseJSON(*reply.body);
}

// The checks run in order: transport error, then missing response, then missing body. It returns
// false only when a body is present, and its callers rely on that to dereference reply.body.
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

bool printCommonReply(const http::Reply &reply, std::string_view format) {
  if (printReplyFailure(reply))
    return true;
  if (!isSuccessStatus(reply.status)) {
    // reply.body is known to be present here because printReplyFailure returned false.
    printLine(isJSONFormat(format) ? formatHTTPErrorJSON(*reply.body, reply.status)
                                   : formatHTTPErrorText(*reply.body, reply.status));
    return true;
  }
  // With a JSON format, a 2xx body is printed as it came, and the caller does no formatting of its
  // own.
  if (isJSONFormat(format)) {
    printLine(bodyText(reply));
    return true;
  }
  return false;
}

bool printResultError(const nlohmann::json &value) {
  // It needs both a text "message" and a "result" exactly equal to "error"; the match is
  // case-sensitive, unlike isSuccess. Any other value is left to the caller.
  if (!value.is_object() || !hasText(value, "message"))
    return false;
  auto result = value.find("result");
  if (result == value.end() || !result->is_string() || result->get<std::string>() != "error")
    return false;
  printLine("❌ " + value["message"].get<std::string>());
  return true;
}

std::optional<nlohmann::json> replyObject(const http::Reply &reply) {
  auto value = parseBody(reply);
  // Anything but a JSON object, including an array or invalid JSON, is echoed as text.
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
  // An object whose message is missing, not a text or empty falls back to the raw body. For
  // example, 404 with {"message":"no such VM"} gives "❌ HTTP 404: no such VM".
  if (auto value = parseJSON(body); value && value->is_object()) {
    std::string message = textOr(*value, "message", "");
    if (!message.empty())
      return head + message;
  }
  return head + text::utf8Lossy(body);
}

std::string formatHTTPErrorJSON(std::string_view body, long status) {
  std::string bodyString = text::utf8Lossy(body);
  // An object or array body passes through unchanged. Anything else is wrapped: plain "bad
  // gateway" at 502 becomes {"result":"error","message":"HTTP 502: bad gateway"}.
  if (auto value = parseJSON(body); value && (value->is_object() || value->is_array()))
    return bodyString;
  JSON error = {{"result", "error"},
                {"message", "HTTP " + std::to_string(status) + ": " + bodyString}};
  return json::encodeJSONText(error);
}

void printActionResult(const http::Reply &reply) {
  if (printReplyFailure(reply))
    return;
  if (!isSuccessStatus(reply.status)) {
    printLine(formatHTTPErrorText(*reply.body, reply.status));
    return;
  }
  auto value = parseBody(reply);
  if (!value || !value->is_object()) {
    printLine(bodyText(reply));
    return;
  }
  auto results = value->find("results");
  // Per-item lines are used only when every entry is an object. One non-object entry sends the
  // reply on to the single-result or raw-body paths.
  if (results != value->end() && results->is_array() &&
      std::all_of(results->begin(), results->end(), [](const JSON &e) { return e.is_object(); })) {
    for (const JSON &e : *results) {
      std::string name = textOr(e, "name", "?");
      std::string message = textOr(e, "message", "");
      // Any result other than success, including a missing one, prints as an error line.
      if (isSuccess(textOr(e, "result", "")))
        printLine(name + ": " + message);
      else
        printLine(name + ": error \u2013 " + message);
    }
    return;
  }
  // Both texts are needed; an object with only one of them prints as raw body.
  if (hasText(*value, "result") && hasText(*value, "message")) {
    printLine(isSuccess((*value)["result"].get<std::string>()) ? "Request completed successfully."
                                                               : "Request errored.");
    printLine((*value)["message"].get<std::string>());
    return;
  }
  printLine(bodyText(reply));
}

void printTokenResult(const http::Reply &reply) {
  // Unlike printReplyFailure, a missing response and a missing body share one message here.
  if (reply.error) {
    printLine("❌ API error: " + reply.error->description);
    return;
  }
  if (!reply.hasResponse() || !reply.body) {
    printLine("❌ Invalid response");
    return;
  }
  if (!isSuccessStatus(reply.status)) {
    printLine(formatHTTPErrorText(*reply.body, reply.status));
    return;
  }
  auto value = parseBody(reply);
  // Without a text "result" the body is printed raw, even when a message is present.
  if (!value || !value->is_object() || !hasText(*value, "result")) {
    printLine(bodyText(reply));
    return;
  }
  if (isSuccess((*value)["result"].get<std::string>())) {
    printLine("✓ Success.");
    return;
  }
  printLine("✗ " + (hasText(*value, "message") ? (*value)["message"].get<std::string>()
                                               : bodyText(reply)));
}

void printListItems(const http::Reply &reply, std::string_view format, std::string_view key) {
  auto value = singleObjectReply(reply, format);
  if (!value)
    return;
  auto list = value->find(key);
  // Only an array made entirely of texts is listed. A mixed array or a missing key prints the
  // whole body instead.
  if (list != value->end() && list->is_array() &&
      std::all_of(list->begin(), list->end(), [](const JSON &e) { return e.is_string(); })) {
    if (list->empty())
      printLine("(none)");
    for (const JSON &item : *list)
      printLine(item.get<std::string>());
    return;
  }
  printLine(bodyText(reply));
}

void printVMState(const http::Reply &reply) {
  // The format is fixed to "text", so printCommonReply never prints the raw JSON here, and the
  // state is always extracted.
  auto value = singleObjectReply(reply, "text");
  if (!value)
    return;
  printLine(hasText(*value, "state")     ? (*value)["state"].get<std::string>()
            : hasText(*value, "message") ? (*value)["message"].get<std::string>()
                                         : std::string("unknown"));
}
