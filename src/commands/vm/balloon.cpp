/*
 * Configures the `balloon` group, made up of the info view and `set`. `set` sends the VM name and
 * the target in MB to "/vm/balloon/set" in one request.
 */
#include "commands/vm/balloon.hpp"

#include "cli/options.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Balloon::configuration() {
  static const cli::CommandConfig c = cli::groupConfig(
      "balloon", "Query or adjust memory balloon for a running Linux or Windows VM.",
      {cli::spec<BalloonInfo>(), cli::spec<BalloonSet>()});
  return c;
}

const cli::CommandConfig &BalloonSet::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("set", "Set balloon target memory (MB) for a running VM.",
                         {"balloon set ubuntu --target 4096", "balloon set win11 --target 6144"});
  return c;
}

void BalloonSet::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  // A required option, so parsing fails before `run` when the option is absent; the value is not
  // range-checked here.
  o.option(target, "target", "Target memory in MB", "MB").required();
}

void BalloonSet::run() {
  // The target is sent as a decimal string, for example 4096 becomes "4096"; `kURLFailure` is the
  // text shown when the request cannot be built.
  sendVMAction(remote, "/vm/balloon/set", {{"name", name}, {"target", std::to_string(target)}},
               kURLFailure);
}
