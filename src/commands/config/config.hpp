#pragma once
// `config`: the view of a VM's settings by section, its settings commands and devices.

#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "commands/config/target.hpp"

// `config` and `template config`: both listings come from one registry of command twins.
struct Config : cli::Command {
  static const cli::CommandConfig &configuration();
};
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
