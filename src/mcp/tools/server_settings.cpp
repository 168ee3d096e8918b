// server_settings: the shared on/off settings of the Halvora server, with the
// `server-settings` commands' table of names and keys and their change body.

#include "client/net/server_settings.hpp"
#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

// The six settings under their names, each the server's boolean or null.
MCPToolResult readServerSettings(const MCPCall &call) {
  // Reads the server configuration with no query items; an absent reply body is treated as empty
  // text both here and in the parse below.
  const http::Reply reply = sendToolGET(call, kServerConfigPath, {});
  // The plain result is built first so that it can be returned unchanged whenever the answer
  // cannot be reshaped.
  MCPToolResult r = makeResultFromResponse(reply.status, reply.body.value_or(""));
  const std::optional<Value> parsed = json::parseJSONLine(reply.body.value_or(""));
  // An error status, a body that is not one JSON object, or a result without structured content
  // all return the server's own result instead of the settings object.
  if (r.isError || !parsed || !parsed->is_object() || !r.structured)
    return r;
  Value settings = Value::object();
  // Walks knownServerSettings in its own order, so every known key appears in the output even when
  // the server omits it. For example, one key read as true and one unreadable gives {"settings":
  // {that key: true, other key: null}}.
  for (const ServerSetting &s : knownServerSettings()) {
    const std::optional<bool> value = readServerSetting(*r.structured, s);
    // A setting readServerSetting cannot read becomes JSON null, not false.
    settings[std::string(s.key)] = value ? Value(*value) : Value(nullptr);
  }
  return makeJSONResult(Value{{"settings", settings}}, false);
}

// Succeeds only when the server's answer carries the new value back.
MCPToolResult changeServerSetting(const MCPCall &call) {
  // An unknown name and a value that readBool cannot give both end in the same "Unknown setting"
  // error.
  const std::string name = call.args.requireString("setting");
  const ServerSetting *setting = findServerSetting(name);
  const std::optional<bool> value = call.args.readBool("value");
  if (setting == nullptr || !value)
    throw MCPToolError("Unknown setting '" + name + "'.");
  // The change is POSTed to the features path, while list reads the config path.
  const std::string body = json::encodeJSONText(serverSettingChange(*setting, *value));
  const http::Reply reply = call.api.send("POST", kServerFeaturesPath, {}, call.cancellation, body);
  const std::string answer = reply.body.value_or("");
  // A failing status is returned as the server reported it, before any confirmation check.
  MCPToolResult r = makeResultFromResponse(reply.status, answer);
  if (r.isError)
    return r;
  const std::optional<Value> echoed = json::parseJSONLine(answer);
  // Success needs a JSON object whose setting reads back equal to the requested value. A
  // successful status with a different value, or an unparsable body, falls through to the error
  // text below.
  if (echoed && echoed->is_object() && readServerSetting(*echoed, *setting) == *value)
    return makeJSONResult(Value{{"result", "success"}, {"setting", name}, {"value", *value}},
                          false);
  return makeTextResult(
      "The server did not confirm " + name + " = " + (*value ? "true" : "false") + ".", true);
}

} // namespace

// Builds the tool once, on first call, and hands out the same object afterwards.
const MCPTool &makeServerSettingsTool() {
  // The lambda collects the keys of knownServerSettings as the enum of "setting", so the offered
  // choices match the keys that list reports.
  static const MCPTool tool = [] {
    std::vector<std::string> names;
    for (const ServerSetting &s : knownServerSettings())
      names.emplace_back(s.key);
    return MCPTool{.name = "server_settings",
                   .title = "Mac server settings",
                   .description =
                       "Read or change the shared settings of the Halvora Mac server (favorites, "
                       "tag colors, groups, screenshot background, server mode, window border).",
                   .actions = {
                       {.name = "list",
                        .tier = MCPTier::admin,
                        .summary = "Current settings.",
                        .cli = {"serversettings list"},
                        .run = readServerSettings},
                       {.name = "set",
                        .tier = MCPTier::admin,
                        .summary = "Change one setting.",
                        .cli = {"serversettings set"},
                        .params = {{.name = "setting",
                                    .type = MCPParamType::string,
                                    .description = "Setting key.",
                                    .required = true,
                                    .enumValues = names},
                                   {.name = "value",
                                    .type = MCPParamType::boolean,
                                    .description = "New value.",
                                    .required = true}},
                        .run = changeServerSetting},
                   }};
  }();
  return tool;
}

} // namespace mcp
