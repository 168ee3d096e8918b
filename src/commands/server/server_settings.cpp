/*
 * Lists and sets the server's shared on/off switches. Both commands go through settingsExchange,
 * which resolves the connection, builds the URL with makeSettingsURL, sends one request and hands
 * the status and body to readSettingsResponse, so a bad body or a failing status becomes a
 * cli::ValidationError. `list` reads each known setting from the answer and prints it as text
 * lines or as one pretty JSON object. `set` checks the key and the value locally, posts the
 * change, and accepts it only when the reply echoes the value asked for.
 */
#include "commands/server/server_settings.hpp"

#include <vector>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/net/server_settings.hpp"
#include "client/output/printers.hpp"
#include "client/text/json.hpp"
#include "client/text/reply_fields.hpp"

namespace {

std::string boolText(bool value) { return value ? "true" : "false"; }

// GET or POST on the resolved server, the answer read by readSettingsResponse.
nlohmann::json settingsExchange(const RemoteOptions &remote, std::string_view path,
                                std::string_view method,
                                const std::optional<nlohmann::json> &body = std::nullopt) {
  // The body is optional, so the GET of `list` sends none and the POST of `set` sends the change.
  ResolvedConfig config = resolveConnection(remote);
  std::string url = makeSettingsURL(config, path);
  RequestResult result = sendRequest(url, config.token, method, body);
  return readSettingsResponse(result.status, result.body);
}

} // namespace

std::string makeSettingsURL(const ResolvedConfig &config, std::string_view path) {
  return apiURLOrThrow(config, path);
}

// The body is checked before the status. So a status of 500 with an HTML body reports "invalid
// settings response" rather than "Request failed (500).".
nlohmann::json readSettingsResponse(long status, std::string_view body) {
  std::optional<nlohmann::json> object = json::read(body);
  if (!object || !object->is_object())
    throw cli::ValidationError("The server returned an invalid settings response.");
  if (isSuccessStatus(status))
    return *object;
  // Without a "message" string, a status of 404 with the body {} gives "Request failed (404).".
  if (auto message = fields::string(*object, "message"))
    throw cli::ValidationError(*message);
  throw cli::ValidationError("Request failed (" + std::to_string(status) + ").");
}

const cli::CommandConfig &ServerSettingsList::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("list", "List shared Dir Ododid settings.");
  return c;
}

void ServerSettingsList::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
}

void ServerSettingsList::run() {
  // The format is checked before the request, so a bad --format fails without contacting the
  // server.
  if (output.format != "text" && output.format != "json")
    throw cli::ValidationError("--format must be 'text' or 'json'.");
  nlohmann::json object = settingsExchange(remote, kServerConfigPath, "GET");
  // A 2xx answer can still carry "result": "error". It becomes a ValidationError with the server's
  // message, or with the fallback text.
  if (fields::string(object, "result") == "error")
    throw cli::ValidationError(
        fields::textOr(object, "message", "The server could not load its settings."));

  if (output.isJSON()) {
    nlohmann::json settings = nlohmann::json::object();
    // Each known setting appears under its server key, with null where no value can be read, so
    // the object holds the same keys whatever the server answers.
    for (const ServerSetting &setting : knownServerSettings()) {
      auto value = readServerSetting(object, setting);
      settings[std::string(setting.serverKey)] = value ? nlohmann::json(*value) : nullptr;
    }
    printLine(json::encodeJSONText(settings, /*pretty=*/true));
    return;
  }
  // Text mode prints one "label: true" or "label: false" line per setting, or "unavailable" in
  // place of the value.
  for (const ServerSetting &setting : knownServerSettings()) {
    auto value = readServerSetting(object, setting);
    printLine(std::string(setting.label) + ": " + (value ? boolText(*value) : "unavailable"));
  }
}

const cli::CommandConfig &ServerSettingsSet::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "set", "Update one shared Dir Ododid setting.", {"server-settings set favorites true"});
  return c;
}

void ServerSettingsSet::declare(cli::Options &o) {
  remote.declare(o);
  // The parser's list of choices is built from the keys of knownServerSettings.
  std::vector<std::string> keys;
  for (const ServerSetting &s : knownServerSettings())
    keys.emplace_back(s.key);
  o.argument(setting, "setting", "Setting key.").values(std::move(keys));
  o.argument(value, "value", "New value: true or false.").values({"true", "false"});
}

void ServerSettingsSet::run() {
  // The key and the value are checked again here, so these errors do not depend on how the parser
  // treats its lists of choices.
  const ServerSetting *known = findServerSetting(setting);
  if (known == nullptr)
    throw cli::ValidationError("Unknown setting '" + setting +
                               "'. Choose one of: " + serverSettingKeyList() + ".");
  if (value != "true" && value != "false")
    throw cli::ValidationError("Value must be exactly 'true' or 'false'.");
  const bool wanted = value == "true";

  nlohmann::json object =
      settingsExchange(remote, kServerFeaturesPath, "POST", serverSettingChange(*known, wanted));
  // Only "result": "success" counts; a missing "result" fails as well.
  if (fields::string(object, "result") != "success")
    throw cli::ValidationError(
        fields::textOr(object, "message", "The server could not update the setting."));
  const std::string label(known->label);
  // The change is confirmed only by the echoed value. Asking for true and getting false back, or
  // getting no readable value, fails even when the result was "success".
  auto echoed = readServerSetting(object, *known);
  if (!echoed)
    throw cli::ValidationError("The server did not return the updated " + label + " value.");
  if (*echoed != wanted)
    throw cli::ValidationError("The server did not confirm the requested " + label + " value.");
  printLine("✓ " + label + ": " + boolText(wanted));
}
