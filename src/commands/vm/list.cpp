/*
 * Fetches the VM list from GET /vm/all and prints it, either as the server's raw body for the JSON
 * format or as a laid-out table. decodeWatchReply turns a body into WatchEntry rows through
 * parseWatchEntry, which reads each field with textAt and joinedAddresses, and fetchWatchEntries
 * wraps the request and the decoding so other callers can pass a cancellation. For the table,
 * printVMList first runs the rows through forTerminal, then hands them to layOutVMTable. That
 * order means the column widths are measured on the text as it is finally printed.
 */
#include "commands/vm/list.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/decode.hpp"
#include "client/text/json.hpp"
#include "client/text/text.hpp"
#include "commands/vm/request.hpp"

namespace {

using JSON = nlohmann::json;

// A text field; nothing when it is missing or of another type.
std::optional<std::string> textAt(const JSON &object, const char *key) {
  std::optional<std::string> value;
  decode::optionalField(object, key, value);
  return value;
}

// "a, b" from an array of texts; empty when the value is anything else.
std::string joinedAddresses(const JSON &info) {
  std::optional<std::vector<std::string>> addresses;
  decode::optionalField(info, "ipAddresses", addresses);
  std::string joined;
  // A missing or non-array field iterates nothing and gives "". The separator goes before every
  // item but the first, so "x", "y", "z" become "x, y, z".
  for (const std::string &address : addresses.value_or(std::vector<std::string>{})) {
    if (!joined.empty())
      joined += ", ";
    joined += address;
  }
  return joined;
}

std::optional<std::string> vmListURL(const ResolvedConfig &config) {
  return buildAPIURL(config, "/vm/all");
}

std::string repeated(std::string_view piece, size_t count) {
  std::string out;
  // The reservation is in bytes; "─" takes three bytes in UTF-8, so `count` pieces fill 3×count
  // bytes while showing `count` characters.
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i)
    out += piece;
  return out;
}

} // namespace

std::string_view symbolForState(std::string_view state) {
  // The comparisons are exact, so a state written as "Running" falls through to "?".
  if (state == "running")
    return "●";
  if (state == "stopped")
    return "○";
  if (state == "paused" || state == "suspended")
    return "◐";
  return "?";
}

std::optional<WatchEntry> parseWatchEntry(const JSON &vm) {
  auto name = textAt(vm, "name");
  // The caller skips an element without a text name rather than failing the whole reply.
  if (!name)
    return std::nullopt;
  WatchEntry entry;
  entry.name = std::move(*name);
  auto info = vm.find("info");
  // Without an "info" object the entry keeps the WatchEntry defaults: state "unknown", "-" for os,
  // cpu and memory, and no IP.
  if (info == vm.end() || !info->is_object())
    return entry;
  // Each field falls back on its own, so one missing key does not blank the others.
  entry.state = textAt(*info, "state").value_or("unknown");
  entry.os = textAt(*info, "os").value_or("-");
  entry.cpu = textAt(*info, "cpu").value_or("-");
  entry.memory = textAt(*info, "memory").value_or("-");
  entry.ip = joinedAddresses(*info);
  return entry;
}

std::optional<std::vector<WatchEntry>> decodeWatchReply(std::string_view body) {
  const std::optional<JSON> parsed = json::read(body);
  if (!parsed || !parsed->is_object())
    return std::nullopt;
  const JSON &reply = *parsed;
  auto vms = reply.find("vms");
  if (vms == reply.end() || !vms->is_array())
    return std::nullopt;
  // A single non-object element rejects the whole reply, while objects that merely lack a name are
  // dropped one by one in the loop below.
  if (!std::all_of(vms->begin(), vms->end(), [](const JSON &vm) { return vm.is_object(); }))
    return std::nullopt;
  std::vector<WatchEntry> entries;
  for (const JSON &vm : *vms)
    if (auto entry = parseWatchEntry(vm))
      entries.push_back(std::move(*entry));
  return entries;
}

std::optional<std::vector<WatchEntry>>
fetchWatchEntries(const ResolvedConfig &config, std::shared_ptr<http::Cancellation> cancellation) {
  auto address = vmListURL(config);
  if (!address)
    return std::nullopt;
  http::Request request = apiRequest(*address, config.token, "GET", http::kShortTimeout);
  // This lets a caller abort the request; when the pointer is null, as with the default argument,
  // nothing can cancel it.
  request.cancellation = std::move(cancellation);
  http::Reply reply = http::send(request);
  // The HTTP status is not checked, so an error body still reaches decodeWatchReply and is
  // rejected only when it is not shaped like a VM list.
  if (!reply.body)
    return std::nullopt;
  return decodeWatchReply(*reply.body);
}

// The entries are taken by value, so the caller's rows stay unchanged. Each of the six text fields
// is rewritten for the given descriptor.
std::vector<WatchEntry> forTerminal(std::vector<WatchEntry> entries, int fd) {
  for (WatchEntry &e : entries)
    for (std::string *field : {&e.name, &e.state, &e.os, &e.cpu, &e.memory, &e.ip})
      *field = terminal::forTerminal(*field, fd);
  return entries;
}

VMTable layOutVMTable(const std::vector<WatchEntry> &entries, const VMTableWords &words) {
  // Each column is as wide as its longest value or its minimum, plus 2.
  auto widest = [&](size_t minimum, auto cell) {
    // For example, names "web" and "database" with a minimum of 4 measure max(4, 3, 8) = 8
    // graphemes, which gives a column of 10.
    size_t width = minimum;
    for (const WatchEntry &e : entries)
      width = std::max(width, text::graphemeCount(cell(e)));
    return width + 2;
  };
  auto stateCell = [](const WatchEntry &e) {
    // The symbol and its space are part of the measured cell, so "running" counts as "● running",
    // 9 graphemes, and its column becomes 11.
    return std::string(symbolForState(e.state)) + " " + e.state;
  };
  const size_t nameWidth = widest(4, [](const WatchEntry &e) { return e.name; });
  const size_t stateWidth = widest(5, stateCell);
  const size_t osWidth = widest(2, [](const WatchEntry &e) { return e.os; });
  // The CPU column has a fixed width and is right-aligned; a longer value is written whole and
  // pushes the rest of the row.
  const size_t cpuWidth = 5;
  const size_t memoryWidth = widest(6, [](const WatchEntry &e) { return e.memory; });
  const bool hasIP = std::any_of(entries.begin(), entries.end(),
                                 [](const WatchEntry &e) { return !e.ip.empty(); });
  // With no address anywhere, the IP column is left out of both the row text and the total width.
  const size_t ipWidth = hasIP ? widest(10, [](const WatchEntry &e) { return e.ip; }) : 0;

  auto line = [&](std::string_view name, std::string_view state, std::string_view os,
                  std::string_view cpu, std::string_view memory, std::string_view ip) {
    // This leading space is the 1 in the total width below.
    std::string out = " ";
    out += text::padGraphemes(name, nameWidth);
    out += text::padGraphemes(state, stateWidth);
    out += text::padGraphemes(os, osWidth);
    out += text::padGraphemesLeft(cpu, cpuWidth);
    out += text::padGraphemes(memory, memoryWidth);
    if (hasIP)
      out += text::padGraphemes(ip, ipWidth);
    return out;
  };

  VMTable table;
  table.width = 1 + nameWidth + stateWidth + osWidth + cpuWidth + memoryWidth + ipWidth;
  table.separator = repeated("─", table.width);
  table.header = line(words.name, words.state, words.os, words.cpu, words.memory, words.ip);
  for (const WatchEntry &e : entries)
    table.rows.push_back(line(e.name, stateCell(e), e.os, e.cpu, "  " + e.memory,
                              "  " + (e.ip.empty() ? std::string("-") : e.ip)));
  return table;
}

std::string vmCountText(size_t count) {
  // Only exactly 1 takes the singular, so 0 gives "0 VMs".
  return std::to_string(count) + " VM" + (count == 1 ? "" : "s");
}

void printVMList(const ResolvedConfig &config, const std::string &format) {
  // The JSON path never decodes the body, so even a reply the table could not use is passed
  // through.
  if (isJSONFormat(format)) {
    // Standard output is read as JSON: it carries the server's body as it
    // came, whatever its status, and nothing else. A failure to reach the
    // server is named on standard error.
    auto unreachable = [](std::string_view why) {
      printErrorLine(std::string(kUnreachable) + ": " + std::string(why));
    };
    auto address = vmListURL(config);
    if (!address) {
      unreachable(kAPIURLFailure);
      return;
    }
    auto printBody = [&](const http::Reply &reply) {
      if (reply.body)
        printLine(bodyText(reply));
      else
        unreachable(reply.error ? reply.error->description : "Invalid HTTP response");
    };
    performGET(*address, config.token, printBody, http::kShortTimeout);
    return;
  }
  // Here no cancellation is given, so the request runs until it answers or times out.
  auto entries = fetchWatchEntries(config);
  std::string out;
  if (!entries) {
    // Unlike the JSON path, the table path writes the failure on standard output.
    out = std::string(kUnreachable) + "\n";
  } else if (entries->empty()) {
    out = "(none)\n";
  } else {
    VMTable table = layOutVMTable(forTerminal(*entries, STDOUT_FILENO), kListTableWords);
    out = table.separator + "\n" + table.header + "\n" + table.separator + "\n";
    for (const std::string &row : table.rows)
      out += row + "\n";
    out += table.separator + "\n" + vmCountText(entries->size()) + "\n";
  }
  // The whole output is built first and written in one call, then flushed.
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

const cli::CommandConfig &List::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("list", "List all VMs.", {"list", "list --format json"});
  return c;
}

void List::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
}

void List::run() { printVMList(resolveConnection(remote), output.format); }
