#pragma once
// The token-scope check of the images, networks and templates commands: a
// scoped token must be an admin token for all VMs with the matching extended
// permission. It is a convenience: whatever it cannot establish passes, and
// the server stays the authority.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/net/connection.hpp"

struct ExtPerms {
  std::optional<bool> templates;
  std::optional<bool> networks;
  std::optional<bool> images;
};

// The answer of GET /api/token-info.
struct TokenInfoResponse {
  std::string type; // "scoped" for a scoped API token
  std::optional<std::string> scope;
  std::optional<std::vector<std::string>> vmNames; // "*": all VMs
  std::optional<ExtPerms> extendedPermissions;
};

// Nothing when `body` is not a TokenInfoResponse (no text "type", a key of
// the wrong type).
std::optional<TokenInfoResponse> decodeTokenInfo(std::string_view body);

// The message refusing `info` for the commands of `permission` ("images",
// "networks" or "templates"); nothing when the token may run them.
std::optional<std::string> extendedPermissionRefusal(std::string_view permission,
                                                     const TokenInfoResponse &info);

// Asks the server about the token (5 s timeout) and, when a scoped token may
// not run the `permission` commands, writes the refusal to standard error and
// ends the process with status 1. Returns in every other case.
void requireExtendedPermission(std::string_view permission, const ResolvedConfig &config);
