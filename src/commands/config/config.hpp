#pragma once
// `config`: the view of a VM's settings by section, its settings commands and devices.

#include <string>
#include <string_view>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/config/target.hpp"

struct Config : cli::Command {
  static const cli::CommandConfig &configuration();
};

// `template config`: the same sections for a template.
struct TemplateConfig : cli::Command {
  static const cli::CommandConfig &configuration();
};

// `config info <section> <name>` and `template config info <section> <name>`.
template <Target T> struct ConfigInfoCommand : cli::Command {
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;

  RemoteOptions remote;
  OutputOptions output;
  std::string section;
  std::string name;
};
using ConfigInfo = ConfigInfoCommand<Target::VM>;
using TemplateConfigInfo = ConfigInfoCommand<Target::Template>;

// The body of the device remove commands (disk, CD/DVD, NBD; VM or template): GET `path` with
// the target item and `key` = `device`, both as typed, printed as an action result.
void runDeviceRemoval(Target target, const RemoteOptions &remote, const std::string &name,
                      std::string_view key, const std::string &device, std::string_view path);
