#pragma once
// `unlock` and `lock` of a password-protected VM. Unlock is a challenge and
// response: the server sends a one-time nonce, the client answers with an
// HMAC keyed by the password's digest, so the password never travels.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/http.hpp"

struct Unlock : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::optional<std::string> password; // asked for when not given; "" is a password

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct Lock : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The nonce of an answer to GET "/vm/unlock/challenge" (the status is not
// looked at), or nothing. Prints on standard output why there is none when the
// answer is unusable ("Error: Failed to reach server") or a refusal ("Error: "
// + the server's message); an answer without a text nonce prints nothing.
std::optional<std::string> handleUnlockChallengeReply(const http::Reply &reply);
