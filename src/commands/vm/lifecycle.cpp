/*
 * Maps each `Lifecycle` action to its command configuration, whose name is also the request word.
 * Lifecycle commands and `guest-tools` both go through `runLifecycleAction`, which resolves the
 * connection and then calls `runVMAction` with the action word and the VM name.
 */
#include "commands/vm/lifecycle.hpp"

#include <array>

#include "cli/options.hpp"
#include "client/net/performers.hpp"

// One configuration per action, in the order of `Lifecycle`; the command name
// is also the action path below "/vm/".
const cli::CommandConfig &lifecycleConfiguration(Lifecycle action) {
  // The array has seven entries, one for each `Lifecycle` value.
  static const std::array<cli::CommandConfig, 7> configs = {
      cli::commandConfig("start", "Start a VM. Use comma-separated names to start multiple VMs.",
                         {"start ubuntu"}),
      cli::commandConfig("stop", "Stop a VM. Use comma-separated names to stop multiple VMs.",
                         {"stop ubuntu", "stop ubuntu,win11"}),
      cli::commandConfig("shutdown",
                         "Shutdown a VM. Use comma-separated names to shutdown multiple VMs.",
                         {"shutdown ubuntu", "shutdown ubuntu,debian --profile studio"}),
      cli::commandConfig("pause", "Pause a VM. Use comma-separated names to pause multiple VMs.",
                         {"pause win11"}),
      cli::commandConfig("resume", "Resume a VM. Use comma-separated names to resume multiple VMs.",
                         {"resume win11"}),
      cli::commandConfig("suspend",
                         "Suspend a VM. Use comma-separated names to suspend multiple VMs.",
                         {"suspend sequoia", "suspend ubuntu,win11"}),
      cli::commandConfig("restart",
                         "Restart a VM. Use comma-separated names to restart multiple VMs.",
                         {"restart ubuntu"}),
  };
  // The index is the enum value; it is not checked, so the action must be one of the seven.
  return configs[static_cast<size_t>(action)];
}

// The view points into the static array, so it stays valid for the life of the program.
std::string_view lifecycleWord(Lifecycle action) { return lifecycleConfiguration(action).name; }

// The name is passed on as typed, so a comma-separated list reaches `runVMAction` as a single
// string.
void runLifecycleAction(std::string_view action, const RemoteOptions &remote,
                        const std::string &name) {
  // The connection is resolved before any action is sent.
  ResolvedConfig config = resolveConnection(remote);
  runVMAction(action, name, config);
}

const cli::CommandConfig &GuestTools::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "guest-tools",
      "Attach Guest Tools to a running Windows, macOS or Linux VM: run install.cmd in "
      "Windows, Install Halvora Guest Tools in macOS, or sudo sh ./install.sh in Linux.",
      {"guest-tools win11", "guest-tools ubuntu --eject"});
  return c;
}

// `eject` is a flag, so without it `run` attaches the Guest Tools.
void GuestTools::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.flag(eject, "eject", "Eject the drive instead.");
}

void GuestTools::run() {
  // These action words are not in the lifecycle table; they only follow the same path shape below
  // "/vm/".
  runLifecycleAction(eject ? "guesttools/detach" : "guesttools/attach", remote, name);
}
