/*
 * Implements the `token` commands. Each command resolves the connection with tokenRequest, builds
 * the URL of its path with its query items, and sends it. `list` prints the answer with
 * printTokenTable; `create` sends an action request built from a TokenFields; `update` and the
 * four lifecycle changes send with the method their path takes. The lifecycle commands share one
 * configuration table and one run function, both indexed by TokenLifecycle, so that enum's order
 * must match both arrays.
 */
#include "commands/server/token.hpp"

#include <array>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/token_table.hpp"

namespace {

// Shared by `create` and `update`, in the order templates, networks, images that declareGrants
// reads them.
constexpr const char *kGrantHelp[] = {
    "Grant access to Templates tab (requires --scope admin and --vms *)",
    "Grant access to Networks tab (requires --scope admin and --vms *)",
    "Grant access to Images tab (requires --scope admin and --vms *)",
};

void declareGrants(cli::Options &o, bool &templates, bool &networks, bool &images) {
  o.flag(templates, "templates", kGrantHelp[0]);
  o.flag(networks, "networks", kGrantHelp[1]);
  o.flag(images, "images", kGrantHelp[2]);
}

struct TokenRequest {
  std::string url;
  std::string token;
};

// Only the URL and the token are kept from the resolved config; a URL that cannot be built throws
// from apiURLOrThrow before anything is sent.
TokenRequest tokenRequest(const RemoteOptions &remote, std::string_view path,
                          const url::Query &query = {}) {
  ResolvedConfig config = resolveConnection(remote);
  return {apiURLOrThrow(config, path, query), config.token};
}

} // namespace

const cli::CommandConfig &TokenList::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("list", "List all scoped tokens.", {"token list"});
  return c;
}

void TokenList::declare(cli::Options &o) { remote.declare(o); }

void TokenList::run() {
  TokenRequest request = tokenRequest(remote, kTokensPath);
  performGET(request.url, request.token, printTokenTable);
}

const cli::CommandConfig &TokenCreate::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "create", "Create a new scoped token.",
      {"token create --label \"CI runner\" --vms build1,build2 --scope operator --expires "
       "2027-12-31"});
  return c;
}

void TokenCreate::declare(cli::Options &o) {
  remote.declare(o);
  o.option(label, "label", "Human-readable label for this token").required();
  // Without --vms, the member default "*" stays; likewise "operator" for --scope.
  o.option(vms, "vms", "Comma-separated VM names, or * for all VMs (default)", "vms");
  o.option(scope, "scope", "operator (default) or admin", "operator|admin");
  o.option(expires, "expires", "Expiry date (yyyy-MM-dd) \u2014 omit for no expiry", "yyyy-MM-dd");
  declareGrants(o, templates, networks, images);
}

void TokenCreate::run() {
  // Aggregate initialization is positional, so this order must follow the member order of
  // TokenFields.
  TokenFields given{label, vms, scope, expires, templates, networks, images};
  TokenRequest request = tokenRequest(remote, kTokenCreatePath, tokenFieldItems(given));
  sendActionRequest(request.url, request.token);
}

const cli::CommandConfig &TokenUpdate::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("update", "Update a token's label, VM scope, access level, or expiry.");
  return c;
}

void declareTokenId(cli::Options &o, std::string &tokenId) {
  o.argument(tokenId, "token-id", "Token ID (from zemk token list)");
}

void TokenUpdate::declare(cli::Options &o) {
  remote.declare(o);
  // The update options write straight into `fields`, the same TokenFields that run passes to
  // tokenChangeItems.
  declareTokenId(o, tokenId);
  o.option(fields.label, "label", "New label for this token");
  o.option(fields.vms, "vms", "New comma-separated VM names, or * for all VMs", "vms");
  o.option(fields.scope, "scope", "New access level: operator or admin", "operator|admin");
  // An empty --expires is documented to clear the expiry, so the option has to stay distinct from
  // being omitted.
  o.option(fields.expires, "expires",
           "New expiry date (yyyy-MM-dd) \u2014 pass empty string to clear expiry", "yyyy-MM-dd");
  declareGrants(o, fields.templates, fields.networks, fields.images);
}

void TokenUpdate::run() {
  TokenRequest request = tokenRequest(remote, kTokenUpdatePath, tokenChangeItems(tokenId, fields));
  performMethodRequest(request.url, request.token, kTokenUpdateMethod);
}

const cli::CommandConfig &tokenLifecycleConfiguration(TokenLifecycle action) {
  // Indexed by the value of TokenLifecycle: Rotate is 0, Revoke 1, Disable 2 and Enable 3.
  static const std::array<cli::CommandConfig, 4> configs = {
      cli::commandConfig(
          "rotate", "Rotate (regenerate) a token's secret. Old secret stops working immediately."),
      cli::commandConfig("revoke", "Permanently delete a scoped token."),
      cli::commandConfig("disable", "Disable a token without deleting it."),
      cli::commandConfig("enable", "Re-enable a disabled token."),
  };
  return configs[static_cast<size_t>(action)];
}

void runTokenLifecycle(TokenLifecycle action, const RemoteOptions &remote,
                       const std::string &tokenId) {
  // Indexed the same way, so Revoke takes the second entry; its path and its HTTP method travel
  // together in one TokenAction.
  const TokenAction &change = tokenActions()[static_cast<size_t>(action)];
  TokenRequest request = tokenRequest(remote, change.path, tokenChangeItems(tokenId));
  performMethodRequest(request.url, request.token, change.method);
}
