/*
 * Prints a VM's log entries, either from one fetched page or from a live WebSocket stream, and
 * formats both through formatLogEntryLine. The page path goes showLogEntries, then fetchAndPrint,
 * then printLogEntries, which checks the reply with singleObjectReply and accepts the "logs" array
 * only when every entry is an object of texts. The stream path builds a ws or wss URL with the
 * token in its query and opens a shared Connection that a Ctrl+C handler can also close. It then
 * loops on receive through printFollowedLogEntry until a close, a cancel, an error or a server
 * error message ends the process through exitOffMainThread.
 */
#include "client/output/logs.hpp"

#include <unistd.h>

#include <cstdio>
#include <memory>

#include "client/interrupts.hpp"
#include "client/net/performers.hpp"
#include "client/net/url.hpp"
#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using JSON = nlohmann::json;

// WebSocket close code for a normal closure, sent on Ctrl+C and after a server error message.
constexpr std::uint16_t kNormalClosure = 1000;

// Also applied to stream messages: a non-object, or an object with any non-text member, is
// rejected; an empty object passes.
bool allMembersAreTexts(const JSON &value) {
  if (!value.is_object())
    return false;
  for (const auto &member : value)
    if (!member.is_string())
      return false;
  return true;
}

// The entries under "logs", or none unless every one is an object of texts.
std::vector<const JSON *> listedEntries(const JSON &reply) {
  std::vector<const JSON *> entries;
  const JSON *logs = json::member(reply, "logs");
  if (!logs || !logs->is_array())
    return entries;
  // One bad entry discards the whole list, so the page prints "No log entries found." rather than
  // part of it.
  for (const auto &entry : *logs) {
    if (!allMembersAreTexts(entry))
      return {};
    entries.push_back(&entry);
  }
  return entries;
}

// The stream's address: ws(s)://host:port/ws/logs/<name>?token=<token>.
std::optional<std::string> streamURL(const std::string &name, const ResolvedConfig &config) {
  return url::build(config.secure ? "wss" : "ws", config.host, config.port, "/ws/logs/" + name,
                    {{"token", config.token}});
}

// Strips the brackets of an IPv6 literal, e.g. "[::1]" becomes "::1"; the URL keeps them, the
// target gets the bare host.
websocket::Target streamTarget(const std::string &address, const ResolvedConfig &config) {
  std::string host = config.host;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // Everything from the first slash after "scheme://host:port": path and query, encoded.
  std::string resource = address.substr(address.find('/', address.find("://") + 3));
  return {config.secure, host, static_cast<std::uint16_t>(config.port), resource};
}

} // namespace

// All three keys must be texts; extra members are ignored, whereas the page path requires every
// member to be a text.
std::optional<FollowLogEntry> decodeFollowLogEntry(const JSON &value) {
  const JSON *timestamp = json::member(value, "timestamp");
  const JSON *type = json::member(value, "type");
  const JSON *message = json::member(value, "message");
  if (!timestamp || !type || !message || !timestamp->is_string() || !type->is_string() ||
      !message->is_string())
    return std::nullopt;
  return FollowLogEntry{timestamp->get<std::string>(), type->get<std::string>(),
                        message->get<std::string>()};
}

std::string formatLogEntryLine(std::string_view timestamp, std::string_view type,
                               std::string_view message) {
  auto time = text::parseInternetDate(timestamp);
  // A timestamp that does not parse is printed verbatim.
  std::string when = time ? text::formatLocalDateTime(*time) : std::string(timestamp);
  // The type is a column: shown as the terminal will show it before it is padded.
  const std::string shownType = terminal::forTerminal(text::toUpper(type), STDOUT_FILENO);
  // Only the type is fitted to five UTF-16 units, e.g. "info" becomes "INFO " followed by the
  // message.
  return "  " + when + "  " + text::padUtf16(shownType, 5) + "  " + std::string(message);
}

void printLogEntries(const http::Reply &reply, std::string_view format) {
  auto value = singleObjectReply(reply, format);
  if (!value)
    return;
  auto entries = listedEntries(*value);
  if (entries.empty()) {
    printLine("  No log entries found.");
    return;
  }
  printLine("");
  printLine("  " + std::to_string(entries.size()) + " log " +
            (entries.size() == 1 ? "entry" : "entries"));
  printLine("");
  // Entries may still lack keys: a missing type shows as "INFO", and a missing timestamp or
  // message as an empty field.
  for (const JSON *e : entries)
    printLine(formatLogEntryLine(fields::textOr(*e, "timestamp", ""),
                                 fields::textOr(*e, "type", "info"),
                                 fields::textOr(*e, "message", "")));
  printLine("");
}

void showLogEntries(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printLogEntries);
}

void printFollowedLogEntry(const std::variant<websocket::Message, websocket::Error> &outcome,
                           websocket::Connection &connection) {
  const auto *message = std::get_if<websocket::Message>(&outcome);
  if (!message) {
    // A stream the server closed, or Ctrl+C did, is over; one that broke has failed.
    const auto &error = std::get<websocket::Error>(outcome);
    if (error.kind == websocket::ErrorKind::Closed || error.kind == websocket::ErrorKind::Cancelled)
      exitOffMainThread(0);
    printErrorLine("❌ " + error.description);
    exitOffMainThread(1);
  }
  // Binary frames are skipped.
  if (message->binary)
    return;
  // Text that is not JSON becomes null, which fails both checks below and is skipped.
  const JSON value = json::read(message->data).value_or(JSON());
  // The connection is closed normally before the process exits with status 1.
  if (allMembersAreTexts(value) && fields::textOr(value, "result", "") == "error") {
    printErrorLine("❌ " + fields::textOr(value, "message", "Access denied"));
    connection.close(kNormalClosure);
    exitOffMainThread(1);
  }
  if (auto entry = decodeFollowLogEntry(value)) {
    printLine(formatLogEntryLine(entry->timestamp, entry->type, entry->message));
    // Flushed per entry, so each line appears as it arrives even when standard output is a pipe.
    std::fflush(stdout);
  }
}

void followLogs(const std::string &name, const ResolvedConfig &config) {
  auto address = streamURL(name, config);
  if (!address) {
    printErrorLine("❌ Failed to construct WebSocket URL");
    exitOffMainThread(1);
  }
  // Never released: the process ends inside this function, and Ctrl+C may
  // close the stream from another thread at any time.
  auto connection = std::make_shared<websocket::Connection>();
  // Ctrl+C closes the stream normally, also while it is still being opened.
  CLIInterruptHandler onInterrupt([connection] {
    connection->close(kNormalClosure);
    exitOffMainThread(0);
  });
  auto opened = connection->open(streamTarget(*address, config));
  // Cancelled means Ctrl+C interrupted the open: status 0 and no message.
  if (const auto *error = std::get_if<websocket::Error>(&opened)) {
    if (error->kind == websocket::ErrorKind::Cancelled)
      exitOffMainThread(0);
    printErrorLine("❌ " + error->description);
    exitOffMainThread(1);
  }
  // The loop has no exit; each receive prints, skips or ends the process inside
  // printFollowedLogEntry.
  for (;;)
    printFollowedLogEntry(connection->receive(), *connection);
}
