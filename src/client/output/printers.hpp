#pragma once
// How server answers are shown. Every printer follows one convention:
//   1. a transport error: "❌ API error: " + its description;
//   2. no HTTP response: "❌ Invalid HTTP response";
//   3. no body: "❌ Empty response";
//   4. a status outside 200-299: formatHTTPErrorText (text) or formatHTTPErrorJSON (json);
//   5. JSON output: the body text unchanged;
//   6. text output: the printer's own rendering, where an object with "result"
//      "error" and a text "message" is "❌ " + message, and a body that is not
//      the JSON the printer expects is printed as it is.
// Everything goes to standard output; no printer changes the exit status.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"

// Writes `line` and a line end to standard output.
void printLine(std::string_view line);

// Writes `line` and a line end to standard error as one piece, after what
// standard output holds.
void printErrorLine(std::string_view line);

// True only for the format "json"; every other value is text.
inline bool isJSONFormat(std::string_view format) { return format == "json"; }

// The body decoded as UTF-8, invalid sequences replaced by U+FFFD.
std::string bodyText(const http::Reply &reply);

// The body parsed as JSON; nothing when it is missing or not JSON.
std::optional<nlohmann::json> parseBody(const http::Reply &reply);

inline bool isSuccessStatus(long status) { return status >= 200 && status <= 299; }

// Steps 1-3: prints the failure and returns true when there is no body to show.
bool printReplyFailure(const http::Reply &reply);

// Step 4 in text form: prints the HTTP error line and returns true when the
// status is outside 200-299. For a reply that passed printReplyFailure.
bool printFailedStatus(const http::Reply &reply);

// Steps 1-5: prints and returns true when the reply is a failure or JSON
// output was asked for; false leaves the printer's own text rendering.
bool printCommonReply(const http::Reply &reply, std::string_view format);

// Step 6's error form: prints "❌ " + message and returns true when `json` is
// an object whose "result" is exactly "error" and whose "message" is a text.
bool printResultError(const nlohmann::json &json);

// Step 6's start: the body as a JSON object to render. A body that is not a
// JSON object is printed as it is and an error report as printResultError
// prints it; both give nothing.
std::optional<nlohmann::json> replyObject(const http::Reply &reply);

// The reply handling of a view of one object: a transport error, no HTTP
// response, no body, an HTTP error status, JSON output, a body that is not a
// JSON object and an object whose "result" is "error" with a text "message"
// are printed here and give nothing; otherwise the object to show.
std::optional<nlohmann::json> singleObjectReply(const http::Reply &reply, std::string_view format);

// "❌ HTTP <status>: " + the body's "message" when it is a non-empty text,
// else + the body text.
std::string formatHTTPErrorText(std::string_view body, long status);

// The body as it is when it is a JSON object or array; otherwise
// {"message":"HTTP <status>: <body text>","result":"error"}.
std::string formatHTTPErrorJSON(std::string_view body, long status);

// The answer of a state-changing request: one line per VM of a bulk
// "results" array, or a status line and the message.
void printActionResult(const http::Reply &reply);

// The answer of a token change: "✓ Success." or "✗ " + message.
void printTokenResult(const http::Reply &reply);

// The array of texts under `key`, one per line, or "(none)".
void printListItems(const http::Reply &reply, std::string_view format, std::string_view key);

// A VM's "state" (else its "message", else "unknown").
void printVMState(const http::Reply &reply);
