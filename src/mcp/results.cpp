/*
 * Turns server replies into tool results. makeResultFromResponse sorts a status and body into
 * success or error, and into a short sentence or JSON. makeJSONResult redacts secrets through
 * redactSecrets, encodes the value, cuts a long text and keeps the redacted value as structured
 * content. httpStatusText phrases the status sentences that failures use.
 */
#include "mcp/results.hpp"

#include <regex>

#include "client/text/text.hpp"

namespace mcp {

namespace {

std::string lower(std::string_view s) { return text::toLower(s); }

bool equalsIgnoringCase(const Value *v, std::string_view word) {
  return v != nullptr && v->is_string() && lower(v->get<std::string>()) == word;
}

const std::string kRedacted = "[redacted]";

// Keys that start with "has", or hold "Has" plus a capital as in "userHasKey", name flags and are
// kept. Otherwise "PasswordHash" lowercases to "passwordhash" and is redacted, as is any key
// holding "encrypted".
bool isSecretKey(const std::string &key) {
  static const std::regex hasCapital("Has[A-Z]");
  const std::string l = lower(key);
  if (l.starts_with("has") || std::regex_search(key, hasCapital))
    return false;
  return l.find("encrypted") != std::string::npos || l.find("passwordhash") != std::string::npos ||
         l == "privatekey" || l == "password";
}

} // namespace

MCPToolResult makeTextResult(std::string text, bool isError) {
  MCPToolResult r;
  r.content.push_back(textItem(std::move(text)));
  r.isError = isError;
  return r;
}

MCPToolResult makeJSONResult(const Value &value, bool isError) {
  Value redacted = redactSecrets(value);
  std::string text = json::encodeJSONText(redacted);
  // A text of at most the limit in bytes cannot hold more characters than that.
  if (text.size() > kResultTextLimit && text::graphemeCount(text) > kResultTextLimit)
    text = text::graphemePrefix(text, kResultTextLimit) +
           "\n…[truncated: the response was longer than " + std::to_string(kResultTextLimit) +
           " characters]";
  MCPToolResult r;
  r.content.push_back(textItem(std::move(text)));
  // Structured content is always an object: an array or scalar is wrapped, so [1,2] becomes
  // {"items": [1,2]}. It holds the whole redacted value even when the text was cut.
  if (redacted.is_object())
    r.structured = std::move(redacted);
  else
    r.structured = Value{{"items", std::move(redacted)}};
  r.isError = isError;
  return r;
}

std::string httpStatusText(long status, std::string_view detail) {
  std::string d = text::trimWhitespaceAndNewlines(detail);
  // Trailing periods are dropped so the ". " added below is not doubled: 403 with "Denied." gives
  // "HTTP 403 Forbidden: Denied. The token…".
  while (!d.empty() && d.back() == '.')
    d.pop_back();
  const std::string tail = d.empty() ? "" : ": " + d;
  switch (status) {
  case 401:
    return "HTTP 401 Unauthorized" + tail +
           ". The token was rejected; check --token / ZEMK_TOKEN or the profile.";
  case 403:
    return "HTTP 403 Forbidden" + tail +
           ". The token used by this MCP server does not allow this action.";
  case 404:
    return "HTTP 404 Not Found" + tail +
           ". This Halvora version may not support the action, or the name does not exist.";
  default:
    return "HTTP " + std::to_string(status) + tail;
  }
}

MCPToolResult makeResultFromResponse(long status, std::string_view body) {
  const bool ok = status >= 200 && status <= 299;
  std::optional<Value> parsed = json::parseJSONLine(body);
  if (!parsed) {
    // Only the first kPreviewLimit bytes are shown; the lossy decoding copes with a character
    // split by that cut.
    std::string preview = text::utf8Lossy(body.substr(0, kPreviewLimit));
    if (ok)
      return makeTextResult(preview.empty() ? "Done." : preview, false);
    return makeTextResult(httpStatusText(status, preview), true);
  }
  const Value &b = *parsed;
  std::string message;
  bool bare = false;
  if (b.is_object()) {
    if (const Value *m = json::member(b, "message"); m && m->is_string())
      message = m->get<std::string>();
    // bare marks an object whose only members are "result" and "message", or some of them. Its
    // message says all there is, so failures give it as a sentence rather than JSON.
    bare = true;
    for (const auto &[key, _] : b.items())
      if (key != "result" && key != "message")
        bare = false;
  }
  if (ok) {
    if (!b.is_object())
      return makeJSONResult(b, false);
    if (const Value *results = json::member(b, "results");
        results && results->is_array() && !results->empty() &&
        std::all_of(results->begin(), results->end(),
                    [](const Value &e) { return e.is_object(); })) {
      const bool anySucceeded = std::any_of(results->begin(), results->end(), [](const Value &e) {
        return equalsIgnoringCase(json::member(e, "result"), "success");
      });
      // A batch is an error only when no entry succeeded, matched case-insensitively:
      // [{"result":"Success"},{"result":"error"}] is not an error.
      return makeJSONResult(b, !anySucceeded);
    }
    if (equalsIgnoringCase(json::member(b, "result"), "error")) {
      if (bare)
        return makeTextResult(message.empty() ? "The request failed." : message, true);
      return makeJSONResult(b, true);
    }
    return makeJSONResult(b, false);
  }
  std::string sentence = httpStatusText(status, message);
  if (bare)
    return makeTextResult(std::move(sentence), true);
  return prependingText(std::move(sentence), makeJSONResult(b, true));
}

Value redactSecrets(const Value &value) {
  if (value.is_object()) {
    Value out = Value::object();
    for (const auto &[key, member] : value.items())
      out[key] = isSecretKey(key) ? Value(kRedacted) : redactSecrets(member);
    return out;
  }
  if (value.is_array()) {
    Value out = Value::array();
    for (const Value &e : value)
      out.push_back(redactSecrets(e));
    return out;
  }
  return value;
}

} // namespace mcp
