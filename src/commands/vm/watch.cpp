#include "commands/vm/watch.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "client/interrupts.hpp"
#include "client/locked.hpp"
#include "client/text/text.hpp"

namespace {

constexpr int kKeyPollMs = 100;

void writeOut(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

// Text `left`, then `right` at the end of a line `width` characters wide
// (directly after `left` when they do not fit).
std::string spread(std::string_view left, std::string_view right, size_t width) {
  size_t used = text::graphemeCount(left) + text::graphemeCount(right);
  std::string out(left);
  if (width > used)
    out.append(width - used, ' ');
  out += right;
  return out;
}

constexpr std::string_view kEnterScreen = "\x1b[?25l\x1b[2J";
constexpr std::string_view kLeaveScreen = "\x1b[?25h\x1b[2J\x1b[H";

// The cursor hidden and the screen cleared while it lives; the cursor shown
// and the screen cleared again on every way out, signals that end or stop
// the process included.
struct WatchScreen {
  terminal::ScreenSequences onSignals{std::string(kLeaveScreen), std::string(kEnterScreen)};
  WatchScreen() { writeOut(kEnterScreen); }
  ~WatchScreen() { writeOut(kLeaveScreen); }
  WatchScreen(const WatchScreen &) = delete;
  WatchScreen &operator=(const WatchScreen &) = delete;
};

// A reader of our output that goes away (`zemk watch | head`) must not kill
// the process by SIGPIPE while the terminal is changed: writes then just fail
// and the screen ends.
struct BrokenPipeIgnored {
  struct sigaction previous {};
  BrokenPipeIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &previous);
  }
  ~BrokenPipeIgnored() { sigaction(SIGPIPE, &previous, nullptr); }
  BrokenPipeIgnored(const BrokenPipeIgnored &) = delete;
  BrokenPipeIgnored &operator=(const BrokenPipeIgnored &) = delete;
};

bool outputGone() { return std::ferror(stdout) != 0; }

// The wait after a frame; an interval beyond any real use is cut to a
// century so the deadline cannot overflow.
std::chrono::steady_clock::duration waitFor(std::int64_t interval) {
  constexpr std::int64_t kCentury = 100LL * 365 * 24 * 3600;
  return std::chrono::seconds(std::clamp<std::int64_t>(interval, -1, kCentury));
}

} // namespace

std::vector<std::string> watchFrameLines(const std::vector<WatchEntry> &entries,
                                         std::int64_t interval, std::string_view updated) {
  VMTable table = layOutVMTable(entries, kWatchTableWords);
  std::vector<std::string> lines;
  lines.push_back(spread("Halvora Monitor", "Updated: " + std::string(updated), table.width));
  lines.push_back(table.separator);
  lines.push_back(table.header);
  lines.push_back(table.separator);
  for (std::string &row : table.rows)
    lines.push_back(std::move(row));
  lines.push_back(table.separator);
  lines.push_back(spread(vmCountText(entries.size()),
                         "Press q to quit · interval: " + std::to_string(interval) + "s",
                         table.width));
  return lines;
}

void renderWatchFrame(const std::vector<WatchEntry> &entries, std::int64_t interval) {
  std::string updated = text::formatLocalDateTime(std::chrono::system_clock::now());
  // Drawn in place: each line clears itself, then the rest of the screen goes.
  std::string frame = "\x1b[H";
  for (const std::string &line :
       watchFrameLines(forTerminal(entries, STDOUT_FILENO), interval, updated))
    frame += "\x1b[2K" + line + "\n";
  frame += "\x1b[J";
  writeOut(frame);
}

WatchKeyReader::WatchKeyReader() : mode_(STDIN_FILENO, terminal::keyInput) {}

bool WatchKeyReader::quitKeyWithin(int timeoutMs) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, timeoutMs);
  if (ready == 0 || (ready < 0 && errno == EINTR))
    return false;
  if (ready < 0) {
    // Input that cannot even be polled gives no keys; stop asking.
    inputClosed = true;
    return false;
  }
  unsigned char byte = 0;
  if (read(STDIN_FILENO, &byte, 1) != 1) {
    inputClosed = true;
    return false;
  }
  return byte == 3 || byte == 27 || byte == 'q' || byte == 'Q';
}

void runWatchLoop(const ResolvedConfig &config, std::int64_t interval) {
  // Shared with the Ctrl+C action, which may still be running when the loop
  // has returned.
  auto running = std::make_shared<Locked<bool>>(true);
  auto stop = [running] { running->withLock([](bool &on) { on = false; }); };
  auto isRunning = [&running] { return running->withLock([](bool &on) { return on; }); };
  // Ctrl+C also ends a fetch in flight at once, whatever the server is doing.
  auto fetch = std::make_shared<http::Cancellation>();

  CLIInterruptHandler onInterrupt([stop, fetch] {
    stop();
    fetch->cancel();
  });
  WatchKeyReader keys;
  BrokenPipeIgnored brokenPipe;
  WatchScreen screen;
  std::optional<std::vector<WatchEntry>> shown; // kept to draw again after a stop
  auto draw = [&] {
    if (shown)
      renderWatchFrame(*shown, interval);
    else
      writeOut("\x1b[H\x1b[2K" + std::string(kUnreachable) + "\n");
  };
  unsigned resumed = terminal::resumeCount();
  while (isRunning() && !outputGone()) {
    shown = fetchWatchEntries(config, fetch);
    if (!isRunning())
      break;
    draw();

    const auto deadline = std::chrono::steady_clock::now() + waitFor(interval);
    while (isRunning() && !outputGone() && std::chrono::steady_clock::now() < deadline) {
      if (unsigned now = terminal::resumeCount(); now != resumed) {
        resumed = now;
        draw(); // the screen was cleared when we came back
      }
      if (keys.inputClosed)
        std::this_thread::sleep_for(std::chrono::milliseconds(kKeyPollMs));
      else if (keys.quitKeyWithin(kKeyPollMs))
        stop();
    }
  }
}

const cli::CommandConfig &Watch::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "watch", "Real-time VM monitor. Press q to quit.", {"watch", "watch --interval 5"});
  return c;
}

void Watch::declare(cli::Options &o) {
  remote.declare(o);
  o.option(interval, "interval", "Refresh interval in seconds (default: 2)", "seconds");
}

void Watch::run() { runWatchLoop(resolveConnection(remote), interval); }
