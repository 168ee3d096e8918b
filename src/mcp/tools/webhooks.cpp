// Webhook URLs of a VM or template: the server keeps them as one list in the
// configuration, so a change reads the list and writes it back whole.

#include "client/change_helpers.hpp"
#include "mcp/api.hpp"
#include "mcp/results.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

MCPToolError unreadable(const VMOrTemplate &target) {
  return MCPToolError("Could not read the configuration of " +
                      std::string(target.isTemplate ? "template '" : "VM '") + target.name + "'.");
}

} // namespace

std::string fullConfigPath(const VMOrTemplate &target) {
  return target.isTemplate ? "/vm/template/full-config" : "/vm/full-config";
}

std::optional<std::vector<std::string>> readWebhookURLs(const MCPCall &call,
                                                        const VMOrTemplate &target) {
  const http::Reply reply = sendToolGET(call, fullConfigPath(target), {{target.key, target.name}});
  const std::string body = reply.body.value_or("");
  const std::optional<Value> parsed = json::parseJSONLine(body);
  const bool isObject = parsed && parsed->is_object();
  if (makeResultFromResponse(reply.status, body).isError) {
    if (isObject && !parsed->empty())
      if (const Value *message = json::member(*parsed, "message"); message && message->is_string())
        throw MCPToolError(message->get<std::string>());
    throw unreadable(target);
  }
  if (!isObject)
    return std::nullopt;
  return webhookURLsOf(*parsed);
}

MCPRun webhookEditRun(WebhookEdit edit) {
  return [edit](const MCPCall &call) {
    const VMOrTemplate target = resolveVMOrTemplate(call.args);
    const std::optional<std::vector<std::string>> stored = readWebhookURLs(call, target);
    std::vector<std::string> urls;
    if (edit != WebhookEdit::clear) {
      // Without the stored list (a successful answer that is no configuration, or a list of
      // another shape) the written list would lose its entries.
      if (!stored)
        throw unreadable(target);
      const std::string url = call.args.requireString("url");
      urls = edit == WebhookEdit::add ? editWebhookList(*stored, url, std::nullopt)
                                      : editWebhookList(*stored, std::nullopt, url);
    }
    return performToolItems(
        call, "GET", "/vm/patch",
        {{target.key, target.name}, {"webhookUrls", webhookURLsText(urls, false)}});
  };
}

} // namespace mcp
