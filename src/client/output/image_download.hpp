#pragma once
// The follower of `images get`: starts a download on the server, then polls
// its state once a second and redraws one progress line in place until the
// server reports it done, failed or cancelled. Ctrl+C while following asks the
// server to cancel it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "client/locked.hpp"
#include "client/net/connection.hpp"
#include "client/net/http.hpp"

// What the start answer told: the server's name of the file being downloaded
// (empty: nothing to follow) and whether it is already on the server.
struct DownloadStart {
  std::string fileName;
  bool alreadyDone = false;
};

// One download of the status answer, every field at its default when the
// server leaves it out or sends another type.
struct DownloadEntry {
  std::string status = "unknown";
  double progress = 0;         // fraction done, 0 to 1
  int64_t bytesDownloaded = 0; // a fraction is cut off
  int64_t totalBytes = 0;      // 0 or less: not known yet
  double speedBytesPerSec = 0;
  std::string error = "Unknown error";
};

// GETs `startURL` and follows the download it starts. Returns when there is
// nothing to follow or the download is done or cancelled by the server; ends
// the process with status 1 when the server reports it failed, and with
// status 0 after Ctrl+C has sent the cancel request.
void followImageDownload(const std::string &startURL, const std::string &token,
                         const ResolvedConfig &config);

// Prints the start answer ("→ " + message, or a failure) and records the file
// name and the "already downloaded" mark in `start`.
void handleDownloadStartReply(const http::Reply &reply, Locked<DownloadStart> &start);

// Keeps the body of one poll (nothing when the poll failed).
void storeDownloadPollReply(const http::Reply &reply, Locked<std::optional<std::string>> &poll);

// The Ctrl+C action: GETs the cancel URL (when there is one; 5 s, answer
// ignored), prints the cancelled notice and ends the process with status 0.
[[noreturn]] void cancelImageDownload(const std::optional<std::string> &cancelURL,
                                      const std::string &token);

// The first download of a status answer whose "file" is exactly `fileName`;
// nothing when the body is no JSON object with a "downloads" array of objects,
// or holds no such download.
std::optional<DownloadEntry> findDownload(std::string_view body, std::string_view fileName);

// The progress line, starting with the line reset (CR, ESC "[K"): the file
// name, percentage and 20-character bar (when the total is known), sizes,
// speed and time left. Values out of any sensible range are shown clamped or
// left out, never trusted.
std::string formatDownloadProgressLine(std::string_view fileName, const DownloadEntry &entry);

// 1024-based: "512 B", "1.5 KB", "10.0 MB", "1.00 GB".
std::string formatByteCount(int64_t bytes);

// "45s", "2m 05s", "1h 02m".
std::string formatDuration(int64_t seconds);
