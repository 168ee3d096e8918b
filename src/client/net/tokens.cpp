/*
 * Builds the query items for the token requests. tokenFieldItems turns the given TokenFields into
 * ordered items. tokenChangeItems puts tokenId ahead of those items. tokenActions lists the
 * ID-only changes, each with its method and path.
 */
#include "client/net/tokens.hpp"

#include <array>

url::Query tokenFieldItems(const TokenFields &fields) {
  url::Query query;
  url::addIfGiven(query, "label", fields.label);
  url::addIfGiven(query, "vmNames", fields.vms);
  url::addIfGiven(query, "scope", fields.scope);
  url::addIfGiven(query, "expiresOn", fields.expires);
  // Each true grant adds its key with the value "1", always in this order; a false grant adds no
  // item at all.
  for (auto [set, key] : {std::pair{fields.templates, "templates"},
                          {fields.networks, "networks"},
                          {fields.images, "images"}})
    if (set)
      query.push_back({key, "1"});
  return query;
}

std::span<const TokenAction> tokenActions() {
  static constexpr std::array<TokenAction, 4> actions = {{
      {"rotate", "POST", "/api/tokens/rotate"},
      {"revoke", "DELETE", "/api/tokens/revoke"},
      {"disable", "POST", "/api/tokens/disable"},
      {"enable", "POST", "/api/tokens/enable"},
  }};
  return actions;
}

url::Query tokenChangeItems(const std::string &tokenId, const TokenFields &fields) {
  // For ID "t1" and label "ci" this gives tokenId=t1 then label=ci.
  url::Query query = {{"tokenId", tokenId}};
  for (url::QueryItem &item : tokenFieldItems(fields))
    query.push_back(std::move(item));
  return query;
}
