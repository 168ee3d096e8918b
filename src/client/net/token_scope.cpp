/*
 * Checks whether the configured token may run a command that needs an extended permission.
 * requireExtendedPermission fetches /api/token-info with the short timeout, decodes it with
 * decodeTokenInfo and hands the result to extendedPermissionRefusal, which returns a refusal text
 * or nothing. Only a refusal ends the process; a URL that cannot be built, a failed request or an
 * undecodable body lets the command go on.
 */
#include "client/net/token_scope.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "client/exit.hpp"
#include "client/net/performers.hpp"
#include "client/text/decode.hpp"
#include "client/text/json.hpp"

namespace {

// Names other than these three give nothing, which the caller turns into not granted through
// value_or(false).
std::optional<bool> permissionFlag(const ExtPerms &perms, std::string_view permission) {
  if (permission == "images")
    return perms.images;
  if (permission == "networks")
    return perms.networks;
  if (permission == "templates")
    return perms.templates;
  return std::nullopt;
}

} // namespace

std::optional<TokenInfoResponse> decodeTokenInfo(std::string_view body) {
  const std::optional<nlohmann::json> parsed = json::read(body);
  // "type" must be a string; the other fields go through decode::optionalField, and a failure on
  // any one of them rejects the whole body.
  if (!parsed || !parsed->is_object())
    return std::nullopt;
  const nlohmann::json &value = *parsed;
  auto type = value.find("type");
  if (type == value.end() || !type->is_string())
    return std::nullopt;
  TokenInfoResponse info;
  info.type = type->get<std::string>();
  using decode::optionalField;
  if (!optionalField(value, "scope", info.scope) || !optionalField(value, "vmNames", info.vmNames))
    return std::nullopt;
  auto perms = value.find("extendedPermissions");
  // A null "extendedPermissions" counts as absent.
  if (perms != value.end() && !perms->is_null()) {
    if (!perms->is_object())
      return std::nullopt;
    ExtPerms p;
    if (!optionalField(*perms, "templates", p.templates) ||
        !optionalField(*perms, "networks", p.networks) ||
        !optionalField(*perms, "images", p.images))
      return std::nullopt;
    info.extendedPermissions = p;
  }
  return info;
}

std::optional<std::string> extendedPermissionRefusal(std::string_view permission,
                                                     const TokenInfoResponse &info) {
  // Only scoped tokens asked for one of the three permissions can be refused; anything else
  // passes.
  if (info.type != "scoped")
    return std::nullopt;
  if (permission != "images" && permission != "networks" && permission != "templates")
    return std::nullopt;
  // Every VM means a present list holding "*", so a missing list counts as not all VMs.
  const bool allVMs = info.vmNames && std::find(info.vmNames->begin(), info.vmNames->end(), "*") !=
                                          info.vmNames->end();
  // All four conditions must hold: scope "admin", vmNames ["*"] and images true let "images"
  // through, while images absent or false refuses it.
  if (info.scope == "admin" && allVMs && info.extendedPermissions &&
      permissionFlag(*info.extendedPermissions, permission).value_or(false))
    return std::nullopt;

  std::string vms;
  // The scope text: "?" without a list, "All VMs" with "*", else the names joined, so ["a","b"]
  // gives "a, b" and an empty list gives "".
  if (!info.vmNames) {
    vms = "?";
  } else if (allVMs) {
    vms = "All VMs";
  } else {
    for (const auto &name : *info.vmNames)
      vms += (vms.empty() ? "" : ", ") + name;
  }
  std::string word(permission);
  return "error: This token is scoped to [" + vms + "] (" + info.scope.value_or("unknown") +
         "). The '" + word + "' command requires an Admin token scoped to All VMs with the '" +
         word + "' extended permission.";
}

void requireExtendedPermission(std::string_view permission, const ResolvedConfig &config) {
  auto url = buildAPIURL(config, "/api/token-info");
  if (!url)
    return;
  http::Reply reply = http::send(apiRequest(*url, config.token, "GET", http::kShortTimeout));
  if (reply.error || !reply.body)
    return;
  auto info = decodeTokenInfo(*reply.body);
  if (!info)
    return;
  // Exits with status 1 and the refusal text.
  if (auto refusal = extendedPermissionRefusal(permission, *info))
    exitWithMessage(*refusal, 1);
}
