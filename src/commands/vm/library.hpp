#pragma once
// How VMs are organised in the library: `favorite`, `tagcolor` and the
// `group` commands.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

// Exactly one of --on and --off.
struct Favorite : cli::Command {
  RemoteOptions remote;
  std::string name;
  bool on = false;
  bool off = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// Exactly one of --color (a colour name) and --clear.
struct TagColor : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::optional<std::string> color; // given, even empty, is not absent
  bool clear = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct VMGroup : cli::Command {
  static const cli::CommandConfig &configuration();
};

// A left-out or empty group takes the VM out of its group.
struct VMGroupSet : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string group;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// Renames a group for every VM in it.
struct VMGroupRename : cli::Command {
  RemoteOptions remote;
  std::string oldGroup;
  std::string newGroup;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
