#pragma once
// Power and lifecycle actions (start … restart) and guest-tools: one GET of
// "/vm/<action>" with the VM name (or a comma list) as typed, the answer
// printed as an action result.

#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

// Resolves the connection from `remote` and runs `action` on `name`.
void runLifecycleAction(std::string_view action, const RemoteOptions &remote,
                        const std::string &name);

enum class Lifecycle { Start, Stop, Shutdown, Pause, Resume, Suspend, Restart };

const cli::CommandConfig &lifecycleConfiguration(Lifecycle action);
std::string_view lifecycleWord(Lifecycle action);

// One command per action; the table of names, abstracts and examples is in
// the .cpp.
template <Lifecycle Action> struct LifecycleCommand : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration() { return lifecycleConfiguration(Action); }
  void declare(cli::Options &o) override {
    remote.declare(o);
    o.argument(name, "name", "VM name(s), comma-separated (e.g. VM1,VM2)");
  }
  void run() override { runLifecycleAction(lifecycleWord(Action), remote, name); }
};

using Start = LifecycleCommand<Lifecycle::Start>;
using Stop = LifecycleCommand<Lifecycle::Stop>;
using Shutdown = LifecycleCommand<Lifecycle::Shutdown>;
using Pause = LifecycleCommand<Lifecycle::Pause>;
using Resume = LifecycleCommand<Lifecycle::Resume>;
using Suspend = LifecycleCommand<Lifecycle::Suspend>;
using Restart = LifecycleCommand<Lifecycle::Restart>;

// `guest-tools`: attach the guest tools disc, or eject it with --eject.
struct GuestTools : cli::Command {
  RemoteOptions remote;
  std::string name;
  bool eject = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
