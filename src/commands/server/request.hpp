#pragma once
// The request of the images and network commands: resolve the connection
// (local mode is refused), check that the token holds the family's extended
// permission ("images", "networks"), then build the URL of the path with its
// query items; a URL that cannot be built is the validation error "Failed to
// construct API URL" (status 64).

#include <string>
#include <string_view>

#include "client/net/connection.hpp"
#include "client/net/url.hpp"

struct ScopedRequest {
  ResolvedConfig config;
  std::string url;
};

ScopedRequest scopedRequest(std::string_view permission, const RemoteOptions &remote,
                            std::string_view path, const url::Query &query = {});

// The request, its answer printed as an action result.
void sendScopedAction(std::string_view permission, const RemoteOptions &remote,
                      std::string_view path, const url::Query &query = {});
