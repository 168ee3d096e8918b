// token_admin: the server's scoped API tokens (master token only). The
// requests are the `token` commands' own: the same items, methods and paths.

#include "client/net/tokens.hpp"
#include "mcp/api.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

using T = MCPParamType;

// Builds a parameter with no query key or encoding set; only name, type, description and required
// are filled in.
MCPParam param(std::string name, T type, std::string description, bool required = false) {
  return {.name = std::move(name),
          .type = type,
          .description = std::move(description),
          .required = required};
}

// The token's fields as given; `creating` fills in what a new token gets by default.
TokenFields tokenFields(const MCPArgs &args, bool creating) {
  // Comparing with true turns an absent permission flag into false. vms starts unset and is filled
  // in only when the argument is present.
  TokenFields fields{.label = args.readString("label"),
                     .vms = std::nullopt,
                     .scope = args.readString("scope"),
                     .expires = args.readString("expires"),
                     .templates = args.readBool("templates") == true,
                     .networks = args.readBool("networks") == true,
                     .images = args.readBool("images") == true};
  // The raw vms value is converted with queryValue under a stringArray parameter, so it matches
  // the text form a string-array query item would carry.
  if (const Value *vms = args.find("vms"))
    fields.vms = queryValue(param("vms", T::stringArray, ""), *vms);
  // Only on create: a missing vms becomes "*" and a missing scope becomes "operator". On update
  // both stay unset when they are not given.
  if (creating) {
    fields.vms = fields.vms.value_or("*");
    fields.scope = fields.scope.value_or("operator");
  }
  return fields;
}

// Create is a GET to kTokenCreatePath, with the items produced by tokenFieldItems.
MCPToolResult createToken(const MCPCall &call) {
  return performToolItems(call, "GET", kTokenCreatePath,
                          tokenFieldItems(tokenFields(call.args, true)));
}

// Update needs token_id and uses the method and path constants that the token commands use,
// together with the changed fields.
MCPToolResult updateToken(const MCPCall &call) {
  return performToolItems(
      call, kTokenUpdateMethod, kTokenUpdatePath,
      tokenChangeItems(call.args.requireString("token_id"), tokenFields(call.args, false)));
}

// Captures the TokenAction by value. Every run of rotate, revoke, disable or enable sends only the
// token id, using that action's own method and path.
MCPRun changeToken(TokenAction change) {
  return [change](const MCPCall &call) {
    return performToolItems(call, change.method, change.path,
                            tokenChangeItems(call.args.requireString("token_id")));
  };
}

} // namespace

const MCPTool &makeTokenAdminTool() {
  static const MCPTool tool = [] {
    const MCPParam tokenID = param("token_id", T::string, "Token id (see list).", true);
    std::vector<MCPParam> permissions;
    // Builds the three optional boolean permission parameters. The nested conditional only
    // capitalises each name for its description.
    for (std::string name : {"templates", "networks", "images"}) {
      std::string title = name == "templates"  ? "Templates"
                          : name == "networks" ? "Networks"
                                               : "Images";
      permissions.push_back(
          param(name, T::boolean,
                "Grant the " + title + " permission (needs scope admin and vms ['*'])."));
    }
    MCPParam scope =
        param("scope", T::string, "operator (default; no configuration changes) or admin.");
    // newScope shares these enum values but has no default in its description, because update sets
    // no default scope.
    scope.enumValues = std::vector<std::string>{"operator", "admin"};
    MCPParam newScope = param("scope", T::string, "operator or admin.");
    newScope.enumValues = scope.enumValues;
    // joined appends the permission flags after the fixed parameters, for both create and update.
    const std::vector<MCPParam> createParams = joined(
        {param("label", T::string, "Label.", true),
         param("vms", T::stringArray, "VM names the token may use, or ['*'] for all (default)."),
         scope, param("expires", T::string, "Expiry date yyyy-MM-dd; omit for none.")},
        permissions);
    const std::vector<MCPParam> updateParams =
        joined({tokenID, param("label", T::string, "New label."),
                param("vms", T::stringArray, "New VM names, or ['*']."), newScope,
                param("expires", T::string, "New expiry yyyy-MM-dd; empty string clears it.")},
               permissions);
    // Every action built here is admin tier, with CLI "token " followed by its name.
    const auto action = [](std::string name, std::string summary, std::vector<MCPParam> ps,
                           MCPRun run) {
      return MCPAction{.name = name,
                       .tier = MCPTier::admin,
                       .summary = std::move(summary),
                       .cli = {"token " + name},
                       .params = std::move(ps),
                       .run = std::move(run)};
    };
    std::vector<MCPAction> actions = {
        action("list", "List scoped tokens.", {}, plainGET(std::string(kTokensPath))),
        action("create", "Create a scoped token.", createParams, createToken),
        action("update", "Change a token's label, VMs, scope, expiry or permissions.", updateParams,
               updateToken),
    };
    const std::vector<std::pair<std::string_view, std::string>> summaries = {
        {"rotate", "Generate a new secret; the old one stops working."},
        {"revoke", "Delete a token permanently."},
        {"disable", "Disable a token."},
        {"enable", "Re-enable a token."}};
    // The outer loop fixes the order rotate, revoke, disable, enable. A word with no matching
    // entry in tokenActions adds no action, and a repeated match would add it again.
    for (const auto &[word, summary] : summaries)
      for (const TokenAction &change : tokenActions())
        if (change.word == word)
          actions.push_back(action(std::string(word), summary, {tokenID}, changeToken(change)));
    return MCPTool{.name = "token_admin",
                   .title = "Manage API tokens",
                   .description =
                       "Manage scoped API tokens (master token only). A new or rotated secret is "
                       "returned once: give it to the user and do not repeat it elsewhere.",
                   .actions = std::move(actions)};
  }();
  return tool;
}

} // namespace mcp
