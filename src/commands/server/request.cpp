/*
 * Gives the images and network commands their connection. The permission check runs right after
 * the connection is resolved, so a token without the family's permission fails before any URL is
 * built. imagesRequest then moves the checked config and its URL into one ScopedRequest.
 */
#include "commands/server/request.hpp"

#include "client/net/performers.hpp"
#include "client/net/token_scope.hpp"

namespace {

ResolvedConfig scopedConnection(std::string_view permission, const RemoteOptions &remote) {
  ResolvedConfig config = resolveConnection(remote);
  requireExtendedPermission(permission, config);
  return config;
}

} // namespace

ResolvedConfig imagesConnection(const RemoteOptions &remote) {
  return scopedConnection("images", remote);
}

ResolvedConfig networksConnection(const RemoteOptions &remote) {
  return scopedConnection("networks", remote);
}

ScopedRequest imagesRequest(const RemoteOptions &remote, std::string_view path,
                            const url::Query &query) {
  ResolvedConfig config = imagesConnection(remote);
  std::string url = apiURLOrThrow(config, path, query);
  return {std::move(config), std::move(url)};
}
