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

// Replaces the contents of `path` (through a symbolic link) as one step: the
// bytes go to a temporary file in the same directory, which then takes the
// path's place. On failure nothing at `path` has changed and the result
// describes why ("<path>: <reason>").
std::optional<std::string> replaceFileContents(const std::filesystem::path &path,
                                               std::string_view bytes);
