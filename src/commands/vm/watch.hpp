#pragma once
// `watch`: a live full-screen monitor of every VM, redrawn each interval
// until q, Q, Esc or Ctrl+C.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/terminal.hpp"
#include "commands/vm/list.hpp"

inline constexpr VMTableWords kWatchTableWords{"Name", "State",    "OS",
                                               "CPU",  "  Memory", "  IP Address"};

// The lines of one frame: title (with `updated`, "yyyy-MM-dd HH:mm:ss"),
// the VM table and the footer with the count and the key hint.
std::vector<std::string> watchFrameLines(const std::vector<WatchEntry> &entries,
                                         std::int64_t interval, std::string_view updated);

// Draws one frame in place at the top of the screen, stamped with the local
// time, and flushes.
void renderWatchFrame(const std::vector<WatchEntry> &entries, std::int64_t interval);

// Keys of the watch screen: standard input one key at a time without echo
// while it lives (when it is a terminal); signal keys keep working.
class WatchKeyReader {
public:
  WatchKeyReader();

  // Waits up to `timeoutMs` for a byte; true when it is q, Q, Esc or Ctrl+C
  // (byte 3, which arrives as a byte when input is not a terminal). End of
  // input sets `inputClosed`.
  bool quitKeyWithin(int timeoutMs);

  bool inputClosed = false;

private:
  terminal::TerminalMode mode_;
};

// Fetches and draws until the running flag is cleared by a key or Ctrl+C,
// then gives the screen, the cursor and the terminal back.
void runWatchLoop(const ResolvedConfig &config, std::int64_t interval);

struct Watch : cli::Command {
  RemoteOptions remote;
  std::int64_t interval = 2;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
