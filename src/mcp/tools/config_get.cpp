// vm_config_get: the configuration of a VM or template, its devices, its
// webhooks and the settings schema.

#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

// The value of one information field: "a.b" names member b of the nested object a.
Value infoField(const Value &config, const std::string &field) {
  // The dotted form is tried only when there is exactly one dot with text on both sides. Fields
  // like "a.b.c", ".a" or "a." go straight to the literal lookup below.
  const size_t dot = field.find('.');
  if (dot != std::string::npos && dot > 0 && dot + 1 < field.size() &&
      field.find('.', dot + 1) == std::string::npos) {
    // Example: "inputDevice.keyboard" reads config["inputDevice"]["keyboard"]. When the outer
    // object exists but lacks that member, the result is null, with no fallback.
    if (const Value *outer = json::member(config, field.substr(0, dot))) {
      if (outer->is_object()) {
        const Value *inner = json::member(*outer, field.substr(dot + 1));
        return inner ? *inner : Value(nullptr);
      }
    }
  }
  // This is the fallback when the outer member is missing or is not an object: the whole field,
  // dots included, is looked up as one member name. A missing member gives null.
  const Value *v = json::member(config, field);
  return v ? *v : Value(nullptr);
}

// Device ids shown beside the names of the devices a section picks.
std::vector<std::string> extraInfoFields(const std::string &section) {
  if (section == "camera")
    return {"cameraDeviceID"};
  if (section == "sound")
    return {"soundInputDeviceID", "soundOutputDeviceID"};
  return {};
}

// Runs the section action. It fetches the full configuration of the resolved target, then returns
// it whole or narrows it to one section's information fields.
MCPToolResult readConfigSection(const MCPCall &call) {
  const VMOrTemplate target = resolveVMOrTemplate(call.args);
  // The resolved target's key and name are sent as the only query pair.
  const http::Reply reply = sendToolGET(call, fullConfigPath(target), {{target.key, target.name}});
  const std::string body = reply.body.value_or("");
  MCPToolResult r = makeResultFromResponse(reply.status, body);
  // section is read only after the request. An error reply, or "all", returns the full result
  // unchanged.
  const std::string section = call.args.requireString("section");
  if (r.isError || section == "all")
    return r;
  // The raw body is parsed only to check that it is a JSON object; the values come from the
  // structured result. If any check fails, or the section is not in the table, the full result is
  // returned, not an error.
  const std::optional<Value> parsed = json::parseJSONLine(body);
  const MCPConfigSection *row = findConfigSection(section);
  if (!parsed || !parsed->is_object() || !r.structured || row == nullptr)
    return r;
  const Value &config = *r.structured; // redacted
  Value settings = Value::object();
  // A field absent from the configuration appears as null, so every listed field is present in
  // settings.
  for (const std::string &field : row->infoFields)
    settings[field] = infoField(config, field);
  // camera and sound also get device ids, read as flat members. For example, camera adds
  // cameraDeviceID beside cameraDeviceName.
  for (const std::string &field : extraInfoFields(row->name)) {
    const Value *v = json::member(config, field);
    settings[field] = v ? *v : Value(nullptr);
  }
  return makeJSONResult(
      Value{{"section", row->name}, {"target", target.name}, {"settings", std::move(settings)}},
      false);
}

// When readWebhookURLs gives no value, an empty list is reported instead of an error.
MCPToolResult listWebhookURLs(const MCPCall &call) {
  const VMOrTemplate target = resolveVMOrTemplate(call.args);
  const std::vector<std::string> urls =
      readWebhookURLs(call, target).value_or(std::vector<std::string>{});
  return makeJSONResult(Value{{"target", target.name}, {"webhookUrls", urls}}, false);
}

} // namespace

const MCPTool &makeConfigGetTool() {
  static const MCPTool tool = [] {
    // The section enum is "all", then each table section with information fields, in table order.
    // provisioning has an empty field list, so it is left out.
    std::vector<std::string> sections = {"all"};
    for (const MCPConfigSection &s : configSections())
      if (!s.infoFields.empty())
        sections.push_back(s.name);
    const std::vector<MCPParam> target = params::vmOrTemplate();
    // Every action built through this lambda is read-tier, lists both CLI forms, and takes the
    // target parameters before its own. target is captured by reference and is only used while
    // this initializer runs.
    const auto action = [&](std::string name, std::string summary, std::string cli,
                            std::vector<MCPParam> more, MCPRun run) {
      return MCPAction{.name = name,
                       .tier = MCPTier::read,
                       .summary = std::move(summary),
                       .cli = {"config " + cli, "template config " + cli},
                       .params = joined(target, more),
                       .run = std::move(run)};
    };
    // For actions whose run is just the fetch of an endpoint path, bound through getWithTargetRun.
    const auto list = [&](std::string name, std::string summary, std::string cli, std::string path,
                          std::vector<MCPParam> more = {}) {
      return action(std::move(name), std::move(summary), std::move(cli), std::move(more),
                    getWithTargetRun(std::move(path)));
    };
    // settings_schema sets no params and no cli, so unlike the other actions it takes no target.
    MCPAction schema{.name = "settings_schema",
                     .tier = MCPTier::read,
                     .summary = "Settings each section accepts in vm_config_set, with types and "
                                "allowed values.",
                     .run = renderSettingsSchema};
    return MCPTool{
        .name = "vm_config_get",
        .title = "Read VM configuration",
        .description = "Read the configuration of a VM or template: a settings section, the full "
                       "configuration, its devices (disks, network adapters, port forwards, CD/DVD "
                       "drives, serial ports, network block devices, USB devices, webhooks), or "
                       "the schema of settings vm_config_set accepts.",
        .actions = {
            action("section", "Settings of one section, or 'all' for the full configuration.",
                   "info",
                   {{.name = "section",
                     .type = MCPParamType::string,
                     .description = "Section to read.",
                     .required = true,
                     .enumValues = sections}},
                   readConfigSection),
            list("disks", "Disks.", "disk list", "/vm/disk/list"),
            list("networks", "Network adapters.", "network list", "/vm/network/list"),
            list("port_forwards", "Port forwarding rules of a network adapter.", "network pf-list",
                 "/vm/network/pf/list",
                 {{.name = "net",
                   .type = MCPParamType::string,
                   .description = "Network adapter id or name (see networks).",
                   .required = true,
                   .api = "net"}}),
            list("cds", "CD/DVD drives.", "cd list", "/vm/cd/list"),
            list("serials", "Serial ports.", "serial list", "/vm/serial/list"),
            list("nbds", "Network block devices.", "nbd list", "/vm/nbd/list"),
            list("usb", "USB devices connected at start, and the Mac's USB devices (macOS 27+).",
                 "usb list", "/vm/usb/config/list"),
            action("webhooks", "Webhook notification URLs.", "webhook", {}, listWebhookURLs),
            schema,
        }};
  }();
  return tool;
}

} // namespace mcp
