/*
 * `ip` fetches "/vm/info" with a short timeout and hands the reply to `printIPAddresses`. That
 * function prints the addresses when there are any; otherwise it prints a server error, a failed
 * status, or a message based on the VM state.
 */
#include "commands/vm/details.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Ip::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "ip", "Show IP address(es) of a running VM.", {"ip ubuntu", "ip win11 --profile studio"});
  return c;
}

void Ip::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
}

void Ip::run() {
  VMRequest request = buildVMRequest(remote, "/vm/info", {{"name", name}});
  performGET(request.url, request.config.token, printIPAddresses, http::kShortTimeout);
}

void printIPAddresses(const http::Reply &reply) {
  auto object = parseBody(reply);
  if (!object || !object->is_object()) {
    printLine("❌ Failed to connect");
    return;
  }
  // An error reply is reported before the addresses are looked at, even if the reply also has
  // some.
  if (fields::string(*object, "result") == "error") {
    printLine("❌ " + fields::textOr(*object, "message", "Error"));
    return;
  }
  // An address list that is missing, not text, or empty falls through to the status and state
  // checks below.
  if (const auto *addresses = fields::arrayOf(*object, "ipAddresses", fields::isText);
      addresses != nullptr && !addresses->empty()) {
    for (const auto &address : *addresses)
      printLine(address.get<std::string>());
    return;
  }
  // A refused token or a missing VM is a failure, never a VM state.
  if (printFailedStatus(reply))
    return;
  // Only the exact state "stopped" gives "not running"; any other or missing state is treated as
  // still booting.
  printLine(fields::textOr(*object, "state", "unknown") == "stopped"
                ? "VM is not running"
                : "No IP address found (VM may still be booting)");
}
