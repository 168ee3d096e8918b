/*
 * Keeps the fixed table of server feature switches, with helpers to find one, list their keys,
 * read a value from the server's JSON and build a change body. Each helper walks the same static
 * array, so its order sets the listing.
 */
#include "client/net/server_settings.hpp"

#include <array>

#include "client/text/json.hpp"

std::span<const ServerSetting> knownServerSettings() {
  // A static table lives for the whole run, so the pointers findServerSetting returns never
  // dangle.
  static constexpr std::array<ServerSetting, 6> settings = {{
      {"favorites", "favoritesEnabled", "Favorites"},
      {"tag-colors", "tagColorsEnabled", "Tag Colors"},
      {"groups", "groupsEnabled", "Groups"},
      {"screenshot-background", "screenshotBackgroundEnabled", "Screenshot Background"},
      {"server-mode", "serverModeEnabled", "Server Mode"},
      {"window-border", "windowBorderTagEnabled", "Window Border"},
  }};
  return settings;
}

const ServerSetting *findServerSetting(std::string_view key) {
  // A linear scan of the table, returning the first key that matches exactly.
  for (const ServerSetting &setting : knownServerSettings())
    if (setting.key == key)
      return &setting;
  return nullptr;
}

std::string serverSettingKeyList() {
  std::string out;
  for (const ServerSetting &setting : knownServerSettings()) {
    // The separator goes before each key but the first, giving "favorites, tag-colors, …".
    if (!out.empty())
      out += ", ";
    out += setting.key;
  }
  return out;
}

std::optional<bool> readServerSetting(const nlohmann::json &object, const ServerSetting &setting) {
  // A missing member or a non-boolean, such as the string "true", gives nothing.
  return json::extractBool(json::member(object, setting.serverKey));
}

nlohmann::json serverSettingChange(const ServerSetting &setting, bool value) {
  nlohmann::json body = nlohmann::json::object();
  body[std::string(setting.serverKey)] = value;
  return body;
}
