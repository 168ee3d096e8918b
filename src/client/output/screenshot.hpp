#pragma once
// Screenshots: fetched with one GET and stored exactly as received.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "client/net/http.hpp"

// GETs `url` and hands the answer to writeScreenshot with `path`.
void saveScreenshot(const std::string &url, const std::string &token, const std::string &path);

// Writes a 2xx body to `path` (relative to the current directory) and prints
// "✅ Screenshot saved: " + the absolute path; prints the failure otherwise,
// also for a 2xx JSON error object, which is never stored as an image.
void writeScreenshot(const http::Reply &reply, std::string_view path);

// Replaces the contents of `path` as one step: the bytes go to a temporary
// file in the same directory, which then takes the path's place. A symbolic
// link is followed (also to a file still to be made) and stays a link; a
// special file (a FIFO, a device) is written into directly and stays what it
// is. A regular file that refuses to be written (read-only) is refused as
// the write would be. On failure nothing at a regular `path` has changed and
// the result describes why ("<path>: <reason>").
std::optional<std::string> replaceFileContents(const std::filesystem::path &path,
                                               std::string_view bytes);
