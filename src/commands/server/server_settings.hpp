#pragma once
// `server-settings`: the server's shared feature switches (list, set). Every
// failure the client or the server reports is a usage error (status 64); a
// change counts only when the server echoes the value asked for.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct ServerSettingsList : cli::Command {
  RemoteOptions remote;
  OutputOptions output;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct ServerSettingsSet : cli::Command {
  RemoteOptions remote;
  std::string setting;
  std::string value;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The URL of `path` on the resolved server, without query items; throws
// cli::ValidationError when it cannot be built.
std::string makeSettingsURL(const ResolvedConfig &config, std::string_view path);

// The answer as a JSON object, or a cli::ValidationError: a body that is not
// a JSON object, or a status outside 200-299 (its "message", else
// "Request failed (<status>).").
nlohmann::json readSettingsResponse(long status, std::string_view body);
