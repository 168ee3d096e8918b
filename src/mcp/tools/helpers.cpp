/*
 * Shared building blocks for the MCP tool tables: run factories that capture an API path and send
 * a GET for each call, preset parameter rows, and resolvers for the VM-or-template target and tag
 * colors. Tool tables keep the MCPRun lambdas made here; on each call a lambda reads the MCPCall's
 * arguments, sends through its api with its cancellation, and turns the reply into a tool result.
 * Presets fix the api key an argument travels under, while vmOrTemplate leaves it out so
 * resolveVMOrTemplate can pick name= or template= at run time.
 */
#include "client/tag_colors.hpp"
#include "client/text/text.hpp"
#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

// The path is captured by value, so a tool table can keep the lambda and run it for every call.
MCPRun plainGET(std::string path) {
  return [path = std::move(path)](const MCPCall &call) { return performToolGET(call, path); };
}

MCPToolResult performToolItems(const MCPCall &call, std::string_view method, std::string_view path,
                               const url::Query &items) {
  // Sends the items as given, with the call's cancellation; a reply without a body is passed on as
  // an empty body.
  const http::Reply reply = call.api.send(method, path, items, call.cancellation);
  return makeResultFromResponse(reply.status, reply.body.value_or(""));
}

MCPRun tagColorRun(std::string path) {
  return [path = std::move(path)](const MCPCall &call) {
    // "none" in any case becomes an empty color value, which the request sends to clear the tag.
    const std::string value = resolveTagColor(call.args.requireString("color"));
    return performToolRequest(call, path, "GET", {}, {{"color", value}});
  };
}

ParamRow::operator MCPParam() const {
  MCPParam p{.name = name, .type = type, .description = description, .required = required};
  // An empty enum list or an empty api string leaves that optional field unset rather than set to
  // empty.
  if (!enumValues.empty())
    p.enumValues = enumValues;
  if (!api.empty())
    p.api = api;
  p.boolEncoding = encoding;
  p.secret = secret;
  p.minimum = minimum;
  p.maximum = maximum;
  return p;
}

MCPAction plainAction(std::string name, MCPTier tier, std::string summary,
                      std::vector<std::string> cli, std::vector<MCPParam> ps, std::string path) {
  return {.name = std::move(name),
          .tier = tier,
          .summary = std::move(summary),
          .cli = std::move(cli),
          .params = std::move(ps),
          .run = plainGET(std::move(path))};
}

namespace params {

MCPParam text(std::string name, std::string description, bool required,
              std::optional<std::string> api) {
  return {.name = std::move(name),
          .type = MCPParamType::string,
          .description = std::move(description),
          .required = required,
          .api = std::move(api)};
}

MCPParam vm(std::string description) {
  return {.name = "vm",
          .type = MCPParamType::string,
          .description = std::move(description),
          .required = true,
          .api = "name",
          .vmName = true};
}

std::vector<MCPParam> vmOrTemplate() {
  // Neither one is required or has an api key: resolveVMOrTemplate enforces exactly one, and
  // getWithTarget sends it.
  return {{.name = "vm",
           .type = MCPParamType::string,
           .description = "VM name. Give either vm or template.",
           .vmName = true},
          {.name = "template",
           .type = MCPParamType::string,
           .description = "Template name. Give either vm or template."}};
}

MCPParam favorite() {
  return {.name = "favorite",
          .type = MCPParamType::boolean,
          .description = "true to mark as favorite, false to remove the mark.",
          .required = true,
          .api = "favorite"};
}

MCPParam color() {
  return {.name = "color",
          .type = MCPParamType::string,
          .description = "Tag color, or 'none' to clear it.",
          .required = true,
          .enumValues =
              std::vector<std::string>{"red", "orange", "yellow", "green", "lavender", "none"}};
}

MCPParam group() {
  return {.name = "group",
          .type = MCPParamType::string,
          .description = "Group name; empty string removes it from its group.",
          .api = "group",
          .apiDefault = ""};
}

MCPParam oldGroup() {
  return {.name = "old_group",
          .type = MCPParamType::string,
          .description = "Current group name.",
          .required = true,
          .api = "oldgroup"};
}

MCPParam newGroup() {
  return {.name = "new_group",
          .type = MCPParamType::string,
          .description = "New group name.",
          .required = true,
          .api = "newgroup"};
}

} // namespace params

// first is taken by value and extended, so the callers' shared lists stay unchanged.
std::vector<MCPParam> joined(std::vector<MCPParam> first, const std::vector<MCPParam> &rest) {
  first.insert(first.end(), rest.begin(), rest.end());
  return first;
}

VMOrTemplate resolveVMOrTemplate(const MCPArgs &args) {
  const std::optional<std::string> vm = args.readString("vm");
  const std::optional<std::string> tmpl = args.readString("template");
  // Giving both fails, and so does giving neither. A VM goes out under key name and a template
  // under key template, and the flag marks which one was given.
  if (vm && tmpl)
    throw MCPToolError("Give either 'vm' or 'template', not both.");
  if (!vm && !tmpl)
    throw MCPToolError("Give 'vm' (a VM name) or 'template' (a template name).");
  if (vm)
    return {"name", *vm, false};
  return {"template", *tmpl, true};
}

std::string resolveTagColor(const std::string &name) {
  // Example: "None" returns an empty string. Any exception parseTagColor throws for an unknown
  // name becomes the error that lists the six choices.
  if (text::toLower(name) == "none")
    return "";
  try {
    return parseTagColor(name);
  } catch (const std::exception &) {
    throw MCPToolError("Unknown color '" + name +
                       "'. Choose one of: red, orange, yellow, green, lavender, none.");
  }
}

MCPToolResult getWithTarget(const MCPCall &call, std::string_view path) {
  VMOrTemplate target = resolveVMOrTemplate(call.args);
  return performToolRequest(call, path, "GET", {{target.key, target.name}});
}

MCPRun getWithTargetRun(std::string path) {
  return [path = std::move(path)](const MCPCall &call) { return getWithTarget(call, path); };
}

url::Query buildVMItemQueryItems(const MCPArgs &args, const std::string &key) {
  std::string vm = args.requireString("vm");
  std::string item = args.requireString(key);
  // notes is always sent, empty when not given, and key is both the argument read and its query
  // key.
  return {{"name", std::move(vm)},
          {key, std::move(item)},
          {"notes", args.readString("notes").value_or("")}};
}

} // namespace mcp
