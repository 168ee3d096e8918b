/*
 * Starts an image download with one GET, then follows it until it ends. handleDownloadStartReply
 * prints the start answer and fills a DownloadStart. Unless that names no file or says the file is
 * already downloaded, the loop polls the status URL, picks this file's entry with findDownload,
 * and either redraws the progress line or writes a final line. The loop and the Ctrl+C action
 * share a FollowerOutput through a shared_ptr and write only under its lock. The loop sets `ended`
 * under that lock before returning, so a later Ctrl+C sends no cancel request.
 */
#include "client/output/image_download.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "client/interrupts.hpp"
#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using Value = nlohmann::json;

// Carriage return and "erase to the end of the line": the next text
// overwrites the line drawn before.
constexpr std::string_view kLineReset = "\r\x1b[K";

// Width in characters of the bar between the brackets; one "=" stands for each twentieth of
// progress.
constexpr int kBarWidth = 20;
// A progress far above 1 draws more "=" than the bar is wide; beyond this the
// line would no longer fit any terminal.
constexpr int64_t kMaxBarFill = 10 * kBarWidth;

// The follower's output and the Ctrl+C action's are written under one lock,
// so a cancelled notice never lands inside a line. Once the follower has
// ended, the action has nothing left to cancel.
struct FollowerOutput {
  std::mutex lock;
  bool ended = false;
};

// Flushed at once, because the progress line has no newline and buffered output could hold it
// back.
void write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

double number(const Value &object, std::string_view key) {
  return json::extractNumber(json::member(object, key)).value_or(0);
}

// `progress` × `scale` cut toward zero; a value outside the 64-bit range is
// clamped to it, NaN counts as 0.
int64_t scaled(double progress, int scale) {
  // For example, progress 0.456 at scale 100 gives 45.6, which is cut to 45.
  double value = progress * scale;
  if (std::isnan(value))
    return 0;
  if (auto whole = text::truncateToInt64(value))
    return *whole;
  // truncateToInt64 gave nothing for a value that is not NaN, so its sign picks the end of the
  // range it is clamped to.
  return value > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

std::string bar(double progress) {
  // Progress 0.5 gives 10 "=", then ">" and 9 spaces, 20 characters in all. A negative progress
  // clamps to 0 and draws ">" and 19 spaces. Progress 50 gives 1000, clamped to 200 "=".
  const int64_t fill = std::clamp<int64_t>(scaled(progress, kBarWidth), 0, kMaxBarFill);
  std::string out(static_cast<size_t>(fill), '=');
  // Below a full bar, a ">" head and padding keep the bar 20 wide. At 20 or more "=" there is no
  // head, so a progress above 1 widens the bar up to the 200 cap.
  if (fill < kBarWidth)
    out += ">" + std::string(static_cast<size_t>(kBarWidth - 1 - fill), ' ');
  return out;
}

std::string format(const char *pattern, auto... values) {
  // snprintf would cut output longer than 63 characters. The patterns here stay far below that;
  // the largest is about "8589934592.00 GB" at the top of the int64 range.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, pattern, values...);
  return buffer;
}

} // namespace

// Thresholds are powers of 1024. 1536 gives "1.5 KB". 1048575 is still below the MB threshold and
// prints as "1024.0 KB", because "%.1f" rounds up. A negative count takes the first branch, as in
// "-5 B".
std::string formatByteCount(int64_t bytes) {
  if (bytes < 1024)
    return std::to_string(bytes) + " B";
  const auto n = static_cast<double>(bytes);
  if (bytes < 1048576)
    return format("%.1f KB", n / 1024);
  if (bytes < 1073741824)
    return format("%.1f MB", n / 1048576);
  return format("%.2f GB", n / 1073741824);
}

// 125 gives "2m 05s". 3725 gives "1h 02m", dropping the seconds. A negative value takes the first
// branch.
std::string formatDuration(int64_t seconds) {
  if (seconds < 60)
    return std::to_string(seconds) + "s";
  if (seconds < 3600)
    return std::to_string(seconds / 60) + "m " +
           format("%02lld", static_cast<long long>(seconds % 60)) + "s";
  return std::to_string(seconds / 3600) + "h " +
         format("%02lld", static_cast<long long>(seconds / 60 % 60)) + "m";
}

// The percentage comes from `progress` and the sizes from the byte counts, so the two can disagree
// when the server sends them out of step.
std::string formatDownloadProgressLine(std::string_view fileName, const DownloadEntry &entry) {
  std::string line = std::string(kLineReset) + std::string(fileName);
  const bool totalKnown = entry.totalBytes > 0;
  if (totalKnown)
    line += format("  %3lld%% [", static_cast<long long>(scaled(entry.progress, 100))) +
            bar(entry.progress) + "]  " + formatByteCount(entry.bytesDownloaded) + " / " +
            formatByteCount(entry.totalBytes);
  else
    line += "  downloading...  ... / ?";
  // A speed that is no finite 64-bit count is not known.
  const auto speed =
      entry.speedBytesPerSec > 0 ? text::truncateToInt64(entry.speedBytesPerSec) : std::nullopt;
  // Without a positive speed that truncates to an int64 (zero, negative, NaN or one
  // truncateToInt64 rejects), neither speed nor ETA is shown.
  if (!speed)
    return line;
  line += "  " + formatByteCount(*speed) + "/s";
  // Worked ETA: total 104857600, downloaded 41943040 and speed 2097152 bytes/s leave 30 seconds,
  // shown as "ETA 30s". A finished download or an unknown total shows no ETA.
  if (totalKnown && entry.bytesDownloaded < entry.totalBytes) {
    const double left =
        (static_cast<double>(entry.totalBytes) - static_cast<double>(entry.bytesDownloaded)) /
        entry.speedBytesPerSec;
    if (auto seconds = text::truncateToInt64(left))
      line += "  ETA " + formatDuration(*seconds);
  }
  return line;
}

// Only the first download whose file matches is read; later duplicates are ignored.
std::optional<DownloadEntry> findDownload(std::string_view body, std::string_view fileName) {
  const std::optional<Value> parsed = json::read(body);
  if (!parsed || !parsed->is_object())
    return std::nullopt;
  const Value &object = *parsed;
  const Value *downloads = fields::arrayOf(object, "downloads", fields::isObject);
  if (downloads == nullptr)
    return std::nullopt;
  for (const Value &download : *downloads) {
    if (fields::string(download, "file") != fileName)
      continue;
    DownloadEntry entry;
    // Defaults come from DownloadEntry itself, so a missing status stays "unknown" and a missing
    // error stays "Unknown error".
    entry.status = fields::textOr(download, "status", entry.status);
    entry.progress = number(download, "progress");
    entry.bytesDownloaded = fields::truncatedWholeNumber(download, "bytesDownloaded").value_or(0);
    entry.totalBytes = fields::truncatedWholeNumber(download, "totalBytes").value_or(0);
    entry.speedBytesPerSec = number(download, "speedBytesPerSec");
    entry.error = fields::textOr(download, "error", entry.error);
    return entry;
  }
  return std::nullopt;
}

// Checks run in order: transport error, then an unreadable or non-object body, then a result error
// found by printResultError. Any of them leaves `start` untouched, so its file name stays empty
// and the follower stops.
void handleDownloadStartReply(const http::Reply &reply, Locked<DownloadStart> &start) {
  if (reply.error) {
    printLine("❌ API error: " + reply.error->description);
    return;
  }
  auto value = parseBody(reply);
  if (!value || !value->is_object()) {
    printLine("❌ Empty or invalid response");
    return;
  }
  if (printResultError(*value))
    return;
  // An answer without a text "file" records an empty name, which also means nothing to follow.
  start.withLock([&](DownloadStart &s) { s.fileName = fields::textOr(*value, "file", ""); });
  if (auto message = fields::string(*value, "message")) {
    printLine("→ " + *message);
    if (message->find("already downloaded") != std::string::npos)
      start.withLock([](DownloadStart &s) { s.alreadyDone = true; });
  }
}

void storeDownloadPollReply(const http::Reply &reply, Locked<std::optional<std::string>> &poll) {
  poll.withLock([&](std::optional<std::string> &body) { body = reply.body; });
}

// Runs inside the Ctrl+C action while it holds the output lock, so the notice cannot land inside a
// progress line. The cancel request goes out before the notice.
void cancelImageDownload(const std::optional<std::string> &cancelURL, const std::string &token) {
  if (cancelURL)
    http::send(apiRequest(*cancelURL, token, "GET", http::kShortTimeout));
  write("\n\n⚠️  Download cancelled.\n");
  exitOffMainThread(0);
}

void followImageDownload(const std::string &startURL, const std::string &token,
                         const ResolvedConfig &config) {
  Locked<DownloadStart> start;
  handleDownloadStartReply(http::send(apiRequest(startURL, token)), start);
  std::fflush(stdout);
  const DownloadStart started = start.withLock([](DownloadStart &s) { return s; });
  if (started.alreadyDone || started.fileName.empty())
    return;
  const std::string &fileName = started.fileName;
  // The escaped name is only displayed; matching and the cancel query use the raw `fileName`.
  const std::string shownName = terminal::forTerminal(fileName, STDOUT_FILENO);
  auto statusURL = buildAPIURL(config, "/vm/images/status");
  if (!statusURL)
    return;
  // When this URL cannot be built, Ctrl+C still prints the cancelled notice and exits, but sends
  // no request.
  auto cancelURL = buildAPIURL(config, "/vm/images/cancel", {{"q", fileName}});

  // Shared with the interrupt action, so the state lives as long as either of the two holds it.
  auto output = std::make_shared<FollowerOutput>();
  CLIInterruptHandler onInterrupt([output, cancelURL, token] {
    // Held until the process ends: nothing the follower prints comes after.
    output->lock.lock();
    // The follower has already written its final line, so Ctrl+C does nothing here beyond
    // releasing the lock.
    if (output->ended) {
      output->lock.unlock();
      return;
    }
    cancelImageDownload(cancelURL, token);
  });
  // Redraws begin on a fresh line, so the line reset never erases the start answer.
  write("\n");

  for (;;) {
    // A fresh holder each round, so a failed poll cannot reuse the previous round's body.
    Locked<std::optional<std::string>> poll;
    storeDownloadPollReply(http::send(apiRequest(*statusURL, token, "GET", http::kShortTimeout)),
                           poll);
    auto body = poll.withLock([](std::optional<std::string> &b) { return std::move(b); });
    // No body or no matching entry draws nothing, and the loop polls again after the sleep.
    auto entry = body ? findDownload(*body, fileName) : std::nullopt;
    if (entry) {
      std::lock_guard guard(output->lock);
      const std::string reset(kLineReset);
      if (entry->status == "resolving") {
        // No newline: the next round's line reset overwrites this text.
        write(reset + "⏳ Resolving download URL...");
      } else if (entry->status == "done") {
        std::string line = reset + "✅ " + shownName + " — Complete";
        if (entry->totalBytes > 0)
          line += " (" + formatByteCount(entry->totalBytes) + ")";
        write(line + "\n");
        // Set while still holding the lock, so a Ctrl+C arriving after this point cannot send a
        // cancel.
        output->ended = true;
        return;
      } else if (entry->status == "error") {
        write(reset + "❌ Download failed: " + terminal::forTerminal(entry->error, STDOUT_FILENO) +
              "\n");
        // Still holding the output lock: a Ctrl+C action waiting for it must
        // not go on into a cancel request while the process is torn down.
        exitOffMainThread(1);
      } else if (entry->status == "cancelled") {
        write(reset + "⚠️  Download was cancelled.\n");
        output->ended = true;
        return;
      } else {
        // Any other status, such as "downloading" or the default "unknown", draws the progress
        // line.
        write(formatDownloadProgressLine(shownName, *entry));
      }
    }
    // The guard has gone out of scope by now, so Ctrl+C can take the lock during the sleep.
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}
