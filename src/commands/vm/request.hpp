#pragma once
// The request every VM command makes: resolve the connection, build the URL
// of a path with its query items, send it. A URL that cannot be built is the
// validation error `urlFailure` (status 64); each command names its own.

#include <string>
#include <string_view>

#include "client/net/connection.hpp"
#include "client/net/url.hpp"

inline constexpr std::string_view kAPIURLFailure = "Failed to construct API URL";
inline constexpr std::string_view kURLFailure = "Failed to construct URL";

struct VMRequest {
  ResolvedConfig config;
  std::string url;
};

// Resolves `remote` (which ends the process on a connection failure) and
// builds the URL.
VMRequest buildVMRequest(const RemoteOptions &remote, std::string_view path,
                         const url::Query &query, std::string_view urlFailure = kAPIURLFailure);

// The request, its answer printed as an action result.
void sendVMAction(const RemoteOptions &remote, std::string_view path, const url::Query &query,
                  std::string_view urlFailure = kAPIURLFailure);

// A launcher of a view: GET the URL and print the answer in `format`.
using ViewLauncher = void (*)(const std::string &url, const std::string &token,
                              std::string_view format);

// The request, its answer printed by `launcher` in `format`.
void showVMView(const RemoteOptions &remote, std::string_view path, const url::Query &query,
                std::string_view format, ViewLauncher launcher,
                std::string_view urlFailure = kAPIURLFailure);
