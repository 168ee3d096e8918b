/*
 * Builds the request every VM command shares. buildVMRequest resolves the connection and then
 * builds the URL from it; sendVMAction and showVMView both use it and differ only in how the
 * answer is printed.
 */
#include "commands/vm/request.hpp"

#include "client/net/performers.hpp"

VMRequest buildVMRequest(const RemoteOptions &remote, std::string_view path,
                         const url::Query &query, std::string_view urlFailure) {
  // The URL starts empty and is filled next, because building it needs the resolved config.
  VMRequest request{resolveConnection(remote), {}};
  request.url = apiURLOrThrow(request.config, path, query, urlFailure);
  return request;
}

void sendVMAction(const RemoteOptions &remote, std::string_view path, const url::Query &query,
                  std::string_view urlFailure) {
  VMRequest request = buildVMRequest(remote, path, query, urlFailure);
  sendActionRequest(request.url, request.config.token);
}

void showVMView(const RemoteOptions &remote, std::string_view path, const url::Query &query,
                std::string_view format, ViewLauncher launcher, std::string_view urlFailure) {
  VMRequest request = buildVMRequest(remote, path, query, urlFailure);
  // The launcher gets the token from the same resolved config that built the URL.
  launcher(request.url, request.config.token, format);
}
