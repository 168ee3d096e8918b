// vm_list, vm_query and vm_screenshot: the VM read tools.

#include <charconv>

#include "client/secrets.hpp"
#include "client/text/text.hpp"
#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

// Allowlist key of a VM name: trimmed and lowercased, so "  Dev-VM " gives "dev-vm"; a name passes
// only when the allowlist holds that form.
std::string allowKey(std::string_view name) { return text::toLower(text::trimWhitespace(name)); }

// Keeps the elements of `result`'s structured member `key` that `keep` accepts.
template <class Keep>
MCPToolResult filterAllowed(MCPToolResult result, const std::optional<std::set<std::string>> &allow,
                            const std::string &key, Keep keep) {
  // No allowlist lets everything through, and so do error results and results whose structured
  // payload is missing or empty.
  if (!allow || result.isError || !result.structured || result.structured->empty())
    return result;
  Value object = *result.structured;
  const Value *list = json::member(object, key);
  // A payload without that member, or with a non-array in it, is returned unfiltered.
  if (list == nullptr || !list->is_array())
    return result;
  Value kept = Value::array();
  for (const Value &e : *list) {
    // An element for which `keep` yields no name is dropped, as is any name whose key the
    // allowlist lacks.
    const std::optional<std::string> name = keep(e);
    if (name && allow->contains(allowKey(*name)))
      kept.push_back(e);
  }
  object[key] = std::move(kept);
  // The result is rebuilt from the edited copy of the payload as a non-error result, so members
  // other than `key` survive.
  return makeJSONResult(object, false);
}

} // namespace

MCPToolResult filterAllowedVMNames(MCPToolResult result,
                                   const std::optional<std::set<std::string>> &allow,
                                   const std::string &key) {
  return filterAllowed(std::move(result), allow, key, [](const Value &e) {
    // Elements of this list are bare name strings; anything else has no name and is removed.
    return e.is_string() ? std::optional(e.get<std::string>()) : std::nullopt;
  });
}

MCPToolResult filterAllowedVMEntries(MCPToolResult result,
                                     const std::optional<std::set<std::string>> &allow,
                                     const std::string &key) {
  return filterAllowed(std::move(result), allow, key, [](const Value &e) {
    // Elements are objects whose string member "name" is checked; entries without one are removed.
    const Value *name = json::member(e, "name");
    return name && name->is_string() ? std::optional(name->get<std::string>()) : std::nullopt;
  });
}

namespace {

MCPToolResult listVMs(const MCPCall &call) {
  // Only an explicit true asks for names; a missing or false argument gives the full entries.
  const bool namesOnly = call.args.readBool("names_only") == true;
  const http::Reply reply = sendToolGET(call, namesOnly ? "/vm/list" : "/vm/all", {});
  MCPToolResult result = makeResultFromResponse(reply.status, reply.body.value_or(""));
  const auto &allow = call.policy.vmAllowlist;
  // Both answers hold their list under "vms", and the allowlist is applied to the reply after the
  // request: the first filter expects bare strings, the second objects with a "name".
  return namesOnly ? filterAllowedVMNames(std::move(result), allow, "vms")
                   : filterAllowedVMEntries(std::move(result), allow, "vms");
}

// Turns the /vm/info reply into an object with the requested VM name, its string IP addresses, its
// state and, when no address is known, a message.
MCPToolResult queryVMIPAddresses(const MCPCall &call) {
  const http::Reply reply = sendToolGET(call, "/vm/info", buildQueryItems(call));
  MCPToolResult result = makeResultFromResponse(reply.status, reply.body.value_or(""));
  // Errors and replies without structured data pass through unchanged.
  if (result.isError || !result.structured)
    return result;
  const Value &info = *result.structured;
  Value addresses = Value::array();
  if (const Value *a = json::member(info, "ipAddresses");
      a && a->is_array() &&
      std::all_of(a->begin(), a->end(), [](const Value &e) { return e.is_string(); }))
    addresses = *a;
  const Value *s = json::member(info, "state");
  const std::string state = s && s->is_string() ? s->get<std::string>() : "unknown";
  // The VM name comes from the call's arguments, not from the reply, and is empty when absent.
  Value out{{"vm", call.args.readString("vm").value_or("")},
            {"ipAddresses", addresses},
            {"state", state}};
  // Only the state "stopped" gets the not-running message; every other state, "unknown" included,
  // gets the booting hint.
  if (addresses.empty())
    out["message"] =
        state == "stopped" ? "VM is not running" : "No IP address found (VM may still be booting)";
  return makeJSONResult(out, false);
}

} // namespace

MCPToolResult makeScreenshotResult(long status, std::string_view body, std::string_view contentType,
                                   const std::string &vm) {
  // An image needs a 2xx status, a Content-Type starting with image/ in any letter case, and a
  // non-empty body.
  if (status >= 200 && status <= 299 && text::toLower(contentType).starts_with("image/") &&
      !body.empty()) {
    // Parameters after the first ';' are cut off, so "image/jpeg; x=1" becomes "image/jpeg"; the
    // header's letter case is kept.
    const std::string mimeType(contentType.substr(0, contentType.find(';')));
    MCPToolResult r;
    // The base64 image comes first and the caption second; the caption's byte count is that of the
    // raw body, before encoding.
    r.content.push_back(
        Value{{"type", "image"}, {"data", base64Encode(body)}, {"mimeType", mimeType}});
    r.content.push_back(textItem("Screenshot of '" + vm + "' (" + mimeType + ", " +
                                 std::to_string(body.size()) + " bytes)."));
    return r;
  }
  // Anything else is mapped as an ordinary response first, and an error there is returned as it
  // is.
  MCPToolResult result = makeResultFromResponse(status, body);
  if (result.isError)
    return result;
  // A non-error reply without an image is still a failure: its JSON "message" string becomes the
  // error text when present, else a fixed one.
  if (auto v = json::parseJSONLine(body))
    if (const Value *m = json::member(*v, "message"); m && m->is_string())
      return makeTextResult(m->get<std::string>(), true);
  return makeTextResult("No screenshot was returned.", true);
}

namespace {

// Requests the screenshot once; only a 401 leads to fetching a web token for the VM and asking
// again with it.
MCPToolResult captureScreenshot(const MCPCall &call) {
  const std::string vm = call.args.requireString("vm");
  // The format defaults to jpeg, and only jpeg sends a quality, 0.7 when not given; png requests
  // carry name and format alone.
  const std::string format = call.args.readString("format").value_or("jpeg");
  url::Query items = {{"name", vm}, {"format", format}};
  if (format == "jpeg")
    items.push_back({"quality", floatText(call.args.readNumber("quality").value_or(0.7))});
  // Captures `vm` by reference, so it is used only within this call.
  const auto answer = [&](const http::Reply &r) {
    return makeScreenshotResult(r.status, r.body.value_or(""),
                                r.header("Content-Type").value_or(""), vm);
  };
  const http::Reply first = sendToolGET(call, "/vm/screenshot", items);
  // Any status other than 401, success or failure, is answered from the first reply.
  if (first.status != 401)
    return answer(first);
  const http::Reply web = sendToolGET(call, "/vm/webtoken", {{"name", vm}});
  if (auto v = json::parseJSONLine(web.body.value_or("")))
    if (const Value *t = json::member(*v, "token");
        t && t->is_string() && !t->get_ref<const std::string &>().empty()) {
      items.push_back({"token", t->get<std::string>()});
      return answer(sendToolGET(call, "/vm/screenshot", items));
    }
  // Without a usable token the error is built from the token request's status and body.
  MCPToolResult result = makeResultFromResponse(web.status, web.body.value_or(""));
  // Without a web token there is no screenshot: that is a failure even when the
  // token request itself succeeded.
  result.isError = true;
  return result;
}

} // namespace

const MCPTool &vmListTool() {
  static const MCPTool tool{
      .name = "vm_list",
      .title = "List VMs",
      .description = "List the virtual machines with their state, OS, resources, IP addresses and "
                     "live stats. Start here to learn exact VM names.",
      .actions = {{.name = "list",
                   .tier = MCPTier::read,
                   .summary = "List VMs.",
                   .cli = {"list", "watch"},
                   .params = {{.name = "names_only",
                               .type = MCPParamType::boolean,
                               .description = "Return only the VM names (smaller output)."}},
                   .run = listVMs}}};
  return tool;
}

// Built once, by a lambda run on first call, so the parameter values can be shared between the
// actions.
const MCPTool &vmQueryTool() {
  static const MCPTool tool = [] {
    const MCPParam vm = params::vm();
    // Makes a read-tier action with a single CLI name that sends a plain GET to `path` with the
    // given parameters.
    const auto read = [&](std::string name, std::string summary, std::string cli, std::string path,
                          std::vector<MCPParam> ps) {
      return MCPAction{.name = std::move(name),
                       .tier = MCPTier::read,
                       .summary = std::move(summary),
                       .cli = {std::move(cli)},
                       .params = std::move(ps),
                       .run = plainGET(std::move(path))};
    };
    const MCPParam vms{.name = "vms",
                       .type = MCPParamType::stringArray,
                       .description = params::kVMNames,
                       .required = true,
                       .api = "name",
                       .vmName = true};
    // Declares the range 1 to 1000 and an apiDefault of "50" matching the description.
    const MCPParam limit{.name = "limit",
                         .type = MCPParamType::integer,
                         .description = "Maximum entries (default 50).",
                         .api = "limit",
                         .apiDefault = "50",
                         .minimum = 1,
                         .maximum = 1000};
    // Built like the others for its metadata, then its run is replaced by queryVMIPAddresses,
    // which sends its own /vm/info request and reshapes the reply.
    MCPAction ip = read("ip", "IP addresses of a running VM.", "ip", "/vm/info", {vm});
    ip.run = queryVMIPAddresses;
    return MCPTool{
        .name = "vm_query",
        .title = "Inspect a VM",
        .description = "Read-only details about VMs: status, configuration summary, IP addresses, "
                       "stats, guest resources, logs, memory balloon, camera/sound/USB in use, and "
                       "linked-clone relationships.",
        .actions = {
            read("status", "Power state of one or more VMs.", "status", "/vm/status", {vms}),
            read("info", "Detailed information about a VM.", "info", "/vm/info", {vm}),
            ip,
            read("stats", "CPU, memory, disk and network stats of a VM.", "stats", "/vm/stats",
                 {vm}),
            read("resources",
                 "One live guest CPU and memory sample (needs a running VM with current Guest "
                 "Tools; takes about a second when the guest needs a second CPU reading).",
                 "resources", "/vm/resources", {vm}),
            read("logs", "Recent log entries of a VM, newest first.", "logs list", "/vm/logs",
                 {vm, limit}),
            read("balloon", "Memory balloon state of a running Linux or Windows VM.",
                 "balloon info", "/vm/balloon", {vm}),
            read("camera", "Which Mac camera a running VM uses.", "camera info",
                 "/vm/camera/current", {vm}),
            read("sound", "Which Mac output and microphone a running VM uses.", "sound info",
                 "/vm/sound/current", {vm}),
            read("usb", "Available and attached USB devices of a running VM (macOS 27+).",
                 "usb list", "/vm/usb/list", {vm}),
            read("linked_clone_info",
                 "A linked clone's origin (parent, fork date) and detach progress.",
                 "linkedclone info", "/vm/linkedclone/info", {vm}),
            read("linked_clone_list", "A VM's direct linked clones.", "linkedclone list",
                 "/vm/linkedclone/list", {vm}),
        }};
  }();
  return tool;
}

// Built once on first call; declares jpeg or png and a quality of 0.1 to 1.0, matching the
// defaults captureScreenshot applies.
const MCPTool &vmScreenshotTool() {
  static const MCPTool tool{
      .name = "vm_screenshot",
      .title = "Screenshot a VM",
      .description = "Capture the display of a running VM and return it as an image, so you can "
                     "see what is on the screen.",
      .actions = {
          {.name = "capture",
           .tier = MCPTier::read,
           .summary = "Capture the screen.",
           .cli = {"screenshot"},
           .params = {params::vm(),
                      {.name = "format",
                       .type = MCPParamType::string,
                       .description = "Image format (default jpeg; png is lossless but larger).",
                       .enumValues = std::vector<std::string>{"jpeg", "png"}},
                      {.name = "quality",
                       .type = MCPParamType::number,
                       .description = "JPEG quality 0.1-1.0 (default 0.7).",
                       .minimum = 0.1,
                       .maximum = 1.0}},
           .run = captureScreenshot}}};
  return tool;
}

} // namespace mcp
