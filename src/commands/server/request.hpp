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

// The connection, its token checked for the family's permission.
ResolvedConfig imagesConnection(const RemoteOptions &remote);
ResolvedConfig networksConnection(const RemoteOptions &remote);

struct ScopedRequest {
  ResolvedConfig config;
  std::string url;
};

// The images request of the commands that are not declared actions.
ScopedRequest imagesRequest(const RemoteOptions &remote, std::string_view path,
                            const url::Query &query = {});
