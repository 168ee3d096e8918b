#pragma once
// `list`, and what it shares with the watch screen: the VM rows fetched from
// GET /vm/all, their state symbols and the VM table layout.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/http.hpp"

// One VM as the list and the watch screen show it.
struct WatchEntry {
  std::string name;
  std::string state = "unknown";
  std::string os = "-";
  std::string cpu = "-";
  std::string memory = "-";
  std::string ip; // addresses joined with ", "; empty when there are none
};

// "●" running, "○" stopped, "◐" paused or suspended, "?" anything else.
std::string_view symbolForState(std::string_view state);

// One element of the "vms" array; nothing when it has no text "name".
std::optional<WatchEntry> parseWatchEntry(const nlohmann::json &vm);

// The rows of a /vm/all answer body, in the server's order; nothing when the
// body is not a JSON object whose "vms" is an array of objects.
std::optional<std::vector<WatchEntry>> decodeWatchReply(std::string_view body);

// GET /vm/all with a 5-second timeout; nothing when no list was obtained
// (no URL, transport failure, an answer of another shape, `cancellation`
// cancelled).
std::optional<std::vector<WatchEntry>>
fetchWatchEntries(const ResolvedConfig &config,
                  std::shared_ptr<http::Cancellation> cancellation = nullptr);

// The entries with every text as it may be shown on `fd` (terminal::forTerminal).
std::vector<WatchEntry> forTerminal(std::vector<WatchEntry> entries, int fd);

// Header words of the VM table. The memory and IP words carry their two
// leading spaces.
struct VMTableWords {
  std::string_view name, state, os, cpu, memory, ip;
};
inline constexpr VMTableWords kListTableWords{"NAME", "STATE",    "OS",
                                              "CPU",  "  MEMORY", "  IP ADDRESS"};

// What the list and the watch screen show when no VM list came.
inline constexpr std::string_view kUnreachable = "❌ Could not reach Halvora API";

// The VM table laid out in user-perceived characters. Cells longer than their
// column are written whole; trailing spaces are kept.
struct VMTable {
  size_t width = 0;      // total width
  std::string separator; // "─" repeated `width` times
  std::string header;
  std::vector<std::string> rows;
};
VMTable layOutVMTable(const std::vector<WatchEntry> &entries, const VMTableWords &words);

// "1 VM", "2 VMs".
std::string vmCountText(size_t count);

// Prints the VM table, or with format "json" the server's body as it came.
void printVMList(const ResolvedConfig &config, const std::string &format);

struct List : cli::Command {
  RemoteOptions remote;
  OutputOptions output;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
