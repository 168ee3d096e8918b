#pragma once
// `token`: the scoped API tokens the server issues (list, create, update,
// rotate, revoke, disable, enable). No scope check: the server alone decides
// whether the token in use may manage tokens.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/tokens.hpp"

struct TokenList : cli::Command {
  RemoteOptions remote;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TokenCreate : cli::Command {
  RemoteOptions remote;
  std::string label;
  std::string vms = "*";
  std::string scope = "operator";
  std::optional<std::string> expires;
  bool templates = false;
  bool networks = false;
  bool images = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct TokenUpdate : cli::Command {
  RemoteOptions remote;
  std::string tokenId;
  TokenFields fields; // label, vms, scope, expires, templates, networks, images

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The changes that take only the token ID, in the order of tokenActions().
enum class TokenLifecycle { Rotate, Revoke, Disable, Enable };

const cli::CommandConfig &tokenLifecycleConfiguration(TokenLifecycle action);
void declareTokenId(cli::Options &o, std::string &tokenId);
void runTokenLifecycle(TokenLifecycle action, const RemoteOptions &remote,
                       const std::string &tokenId);

template <TokenLifecycle Action> struct TokenLifecycleCommand : cli::Command {
  RemoteOptions remote;
  std::string tokenId;

  static const cli::CommandConfig &configuration() { return tokenLifecycleConfiguration(Action); }
  void declare(cli::Options &o) override {
    remote.declare(o);
    declareTokenId(o, tokenId);
  }
  void run() override { runTokenLifecycle(Action, remote, tokenId); }
};

using TokenRotate = TokenLifecycleCommand<TokenLifecycle::Rotate>;
using TokenRevoke = TokenLifecycleCommand<TokenLifecycle::Revoke>;
using TokenDisable = TokenLifecycleCommand<TokenLifecycle::Disable>;
using TokenEnable = TokenLifecycleCommand<TokenLifecycle::Enable>;
