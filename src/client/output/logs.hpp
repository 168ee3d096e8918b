#pragma once
// A VM's log: one page of stored entries, or the live stream followed over a
// WebSocket. Both print an entry as one line: two spaces, the local time,
// two spaces, the type upper-cased in five columns, two spaces, the message.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "client/net/websocket.hpp"

// One message of the log stream: every key required, every value a text.
struct FollowLogEntry {
  std::string timestamp;
  std::string type;
  std::string message;
};

std::optional<FollowLogEntry> decodeFollowLogEntry(const nlohmann::json &value);

// The entry line. An ISO 8601 time with whole seconds is shown in local time
// ("yyyy-MM-dd HH:mm:ss"); any other timestamp as it is.
std::string formatLogEntryLine(std::string_view timestamp, std::string_view type,
                               std::string_view message);

// GETs `url` (/vm/logs with its query) and prints it with printLogEntries.
void showLogEntries(const std::string &url, const std::string &token, std::string_view format);

// A count line framed by empty lines and one line per entry, "  No log
// entries found." without any, or the failure (standard output).
void printLogEntries(const http::Reply &reply, std::string_view format);

// Follows the log stream of `name` until Ctrl+C (status 0), the end of the
// stream (0) or an error message from the server (1). A stream that cannot be
// set up at all is reported on standard error with status 1. Never returns.
[[noreturn]] void followLogs(const std::string &name, const ResolvedConfig &config);

// Handles one receive of the stream: prints an entry, skips what is not one,
// or ends the process (the stream ended: 0; an error message: 1).
void printFollowedLogEntry(const std::variant<websocket::Message, websocket::Error> &outcome,
                           websocket::Connection &connection);
