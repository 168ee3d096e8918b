#pragma once
// The server's shared feature switches: the six settings the client knows,
// how their values are read from the server's configuration (GET /api/config)
// and how a change is written (POST /settings/features with a JSON body).
// Shared by the `server-settings` commands and the MCP server.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

inline constexpr std::string_view kServerConfigPath = "/api/config";
inline constexpr std::string_view kServerFeaturesPath = "/settings/features";

struct ServerSetting {
  std::string_view key;       // as the user types it ("favorites")
  std::string_view serverKey; // the boolean's key in the server's JSON
  std::string_view label;     // as the client shows it
};

// The six settings, in the order they are listed.
std::span<const ServerSetting> knownServerSettings();

// The setting typed as `key` (exact, letter case counts); nothing when unknown.
const ServerSetting *findServerSetting(std::string_view key);

// The typed keys in table order, joined with ", ".
std::string serverSettingKeyList();

// The setting's value in the server's answer: a JSON boolean, else nothing.
std::optional<bool> readServerSetting(const nlohmann::json &object, const ServerSetting &setting);

// The body of a change: the one member `serverKey` with `value`.
nlohmann::json serverSettingChange(const ServerSetting &setting, bool value);
