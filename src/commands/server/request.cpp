#include "commands/server/request.hpp"

#include "client/net/performers.hpp"
#include "client/net/token_scope.hpp"

ScopedRequest scopedRequest(std::string_view permission, const RemoteOptions &remote,
                            std::string_view path, const url::Query &query) {
  ResolvedConfig config = resolveConnection(remote);
  requireExtendedPermission(permission, config);
  std::string url = apiURLOrThrow(config, path, query);
  return {std::move(config), std::move(url)};
}

void sendScopedAction(std::string_view permission, const RemoteOptions &remote,
                      std::string_view path, const url::Query &query) {
  ScopedRequest request = scopedRequest(permission, remote, path, query);
  sendActionRequest(request.url, request.config.token);
}
