#pragma once
// Scoped API tokens: the requests that issue and change them. Every value
// travels as a query item, as typed; the server judges scopes, dates and the
// area grants. Shared by the `token` commands and the MCP server.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "client/net/url.hpp"

inline constexpr std::string_view kTokensPath = "/api/tokens";
inline constexpr std::string_view kTokenCreatePath = "/api/tokens/create";
inline constexpr std::string_view kTokenUpdatePath = "/api/tokens/update";
inline constexpr std::string_view kTokenUpdateMethod = "PUT";

// What a token is given: each text is sent only when present, each area
// grant only when set ("1"). An unset grant is not sent, so it never takes
// an area away.
struct TokenFields {
  std::optional<std::string> label;
  std::optional<std::string> vms; // comma-separated names, or "*"
  std::optional<std::string> scope;
  std::optional<std::string> expires; // yyyy-MM-dd; empty clears it
  bool templates = false;
  bool networks = false;
  bool images = false;
};

// label, vmNames, scope, expiresOn, then templates, networks, images = "1".
url::Query tokenFieldItems(const TokenFields &fields);

// A change of one token by its ID alone: its command word, method and path.
struct TokenAction {
  std::string_view word;
  std::string_view method;
  std::string_view path;
};

// rotate (POST), revoke (DELETE), disable (POST), enable (POST).
std::span<const TokenAction> tokenActions();

// The items of any change: tokenId first, then `fields`.
url::Query tokenChangeItems(const std::string &tokenId, const TokenFields &fields = {});
