// token_admin: the server's scoped API tokens (master token only).

#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;

MCPParam param(std::string name, T type, std::string description, bool required = false) {
  return {.name = std::move(name),
          .type = type,
          .description = std::move(description),
          .required = required};
}

MCPParam sent(MCPParam p, std::string api, std::optional<std::string> apiDefault = std::nullopt) {
  p.api = std::move(api);
  p.apiDefault = std::move(apiDefault);
  return p;
}

MCPRun send(std::string method, std::string path) {
  return [=](const MCPCall &call) { return performToolRequest(call, path, method); };
}

} // namespace

const MCPTool &makeTokenAdminTool() {
  static const MCPTool tool = [] {
    const MCPParam tokenID =
        sent(param("token_id", T::string, "Token id (see list).", true), "tokenId");
    std::vector<MCPParam> permissions;
    for (std::string name : {"templates", "networks", "images"}) {
      std::string title = name == "templates"  ? "Templates"
                          : name == "networks" ? "Networks"
                                               : "Images";
      MCPParam p =
          sent(param(name, T::boolean,
                     "Grant the " + title + " permission (needs scope admin and vms ['*'])."),
               name);
      p.boolEncoding = MCPBoolEncoding::flagOne;
      permissions.push_back(p);
    }
    MCPParam scope =
        sent(param("scope", T::string, "operator (default; no configuration changes) or admin."),
             "scope", "operator");
    scope.enumValues = std::vector<std::string>{"operator", "admin"};
    MCPParam newScope = sent(param("scope", T::string, "operator or admin."), "scope");
    newScope.enumValues = scope.enumValues;
    const std::vector<MCPParam> createParams = joined(
        {sent(param("label", T::string, "Label.", true), "label"),
         sent(param("vms", T::stringArray,
                    "VM names the token may use, or ['*'] for all "
                    "(default)."),
              "vmNames", "*"),
         scope,
         sent(param("expires", T::string, "Expiry date yyyy-MM-dd; omit for none."), "expiresOn")},
        permissions);
    const std::vector<MCPParam> updateParams =
        joined({tokenID, sent(param("label", T::string, "New label."), "label"),
                sent(param("vms", T::stringArray, "New VM names, or ['*']."), "vmNames"), newScope,
                sent(param("expires", T::string, "New expiry yyyy-MM-dd; empty string clears it."),
                     "expiresOn")},
               permissions);
    const auto action = [](std::string name, std::string summary, std::string cli,
                           std::vector<MCPParam> ps, MCPRun run) {
      return MCPAction{.name = std::move(name),
                       .tier = MCPTier::admin,
                       .summary = std::move(summary),
                       .cli = {std::move(cli)},
                       .params = std::move(ps),
                       .run = std::move(run)};
    };
    return MCPTool{
        .name = "token_admin",
        .title = "Manage API tokens",
        .description = "Manage scoped API tokens (master token only). A new or rotated secret is "
                       "returned once: give it to the user and do not repeat it elsewhere.",
        .actions = {
            action("list", "List scoped tokens.", "token list", {}, plainGET("/api/tokens")),
            action("create", "Create a scoped token.", "token create", createParams,
                   plainGET("/api/tokens/create")),
            action("update", "Change a token's label, VMs, scope, expiry or permissions.",
                   "token update", updateParams, send("PUT", "/api/tokens/update")),
            action("rotate", "Generate a new secret; the old one stops working.", "token rotate",
                   {tokenID}, send("POST", "/api/tokens/rotate")),
            action("revoke", "Delete a token permanently.", "token revoke", {tokenID},
                   send("DELETE", "/api/tokens/revoke")),
            action("disable", "Disable a token.", "token disable", {tokenID},
                   send("POST", "/api/tokens/disable")),
            action("enable", "Re-enable a token.", "token enable", {tokenID},
                   send("POST", "/api/tokens/enable")),
        }};
  }();
  return tool;
}

} // namespace mcp
