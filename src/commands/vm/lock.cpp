/*
 * Runs the two lock commands against the VM API. Unlock makes two requests in order: the challenge
 * GET yields a nonce through handleUnlockChallengeReply, then the password is read, turned into a
 * response by computeUnlockResponse and wiped, and a second GET carries the nonce and the
 * response. Lock is a single action request.
 */
#include "commands/vm/lock.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/secrets.hpp"
#include "commands/vm/request.hpp"

std::optional<std::string> handleUnlockChallengeReply(const http::Reply &reply) {
  std::optional<nlohmann::json> body;
  // The body is parsed only when there is no transport error and a response exists; otherwise it
  // stays empty and the failure message below is printed.
  if (!reply.error && reply.hasResponse())
    body = parseBody(reply);
  if (!body || !body->is_object()) {
    printLine("Error: Failed to reach server");
    return std::nullopt;
  }
  auto result = body->find("result");
  auto message = body->find("message");
  // A refusal needs both "result" equal to "error" and a text "message"; an "error" result without
  // a message falls through to the nonce lookup and prints nothing.
  if (result != body->end() && result->is_string() && *result == "error" &&
      message != body->end() && message->is_string()) {
    printLine("Error: " + message->get<std::string>());
    return std::nullopt;
  }
  auto nonce = body->find("nonce");
  if (nonce == body->end() || !nonce->is_string())
    return std::nullopt;
  return nonce->get<std::string>();
}

const cli::CommandConfig &Unlock::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "unlock", "Unlock a password-protected VM to allow config changes.",
      {"unlock ubuntu", "unlock win11 --password YOUR_PASSWORD --profile studio"});
  return c;
}

void Unlock::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.option(password, "password", "VM password (will prompt if omitted)");
}

void Unlock::run() {
  ResolvedConfig config = resolveConnection(remote);
  std::string challengeURL = apiURLOrThrow(config, "/vm/unlock/challenge", {{"name", name}},
                                           "Failed to construct challenge URL");
  std::optional<std::string> nonce;
  performGET(challengeURL, config.token,
             [&](const http::Reply &reply) { nonce = handleUnlockChallengeReply(reply); });
  // With no nonce, the reason has already been printed (or there is none), and no password is
  // asked for.
  if (!nonce)
    return;

  // Asked for only now that there is a challenge to answer.
  std::string secret = password ? *password : readPassword("Password for '" + name + "': ");
  std::optional<std::string> response = computeUnlockResponse(secret, *nonce);
  // The secret is wiped as soon as the response is computed, before its success is checked, and a
  // password given as an option is wiped as well.
  wipeSecret(secret);
  if (password)
    wipeSecret(*password);
  if (!response) {
    printLine("Error: Failed to compute HMAC");
    return;
  }
  std::string unlockURL =
      apiURLOrThrow(config, "/vm/unlock", {{"name", name}, {"nonce", *nonce}, {"hmac", *response}},
                    "Failed to construct unlock URL");
  sendActionRequest(unlockURL, config.token);
}

const cli::CommandConfig &Lock::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("lock", "Lock a password-protected VM.", {"lock ubuntu"});
  return c;
}

void Lock::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
}

// Lock names kURLFailure instead of the default message if its URL cannot be built.
void Lock::run() { sendVMAction(remote, "/vm/lock", {{"name", name}}, kURLFailure); }
