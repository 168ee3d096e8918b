#pragma once
// `delete`, `clone`, `rename` and `status`: one GET each, by VM name.

#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct Delete : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// `clone` and `rename`: the VM and the name of the copy or the new name,
// sent as "name" and "newname".
struct CloneOrRename : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string newname;

protected:
  void declareNames(cli::Options &o, const char *nameHelp);
  void sendCloneOrRename(std::string_view path) const;
};

struct Clone : CloneOrRename {
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override { declareNames(o, "Source VM name"); }
  void run() override { sendCloneOrRename("/vm/clone"); }
};

struct Rename : CloneOrRename {
  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override { declareNames(o, "Current VM name"); }
  void run() override { sendCloneOrRename("/vm/rename"); }
};

// One name (trimmed) asks for the VM's state; several, comma-separated, go to
// the server as typed and come back as a bulk answer.
struct Status : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The names of a comma-separated list: pieces trimmed of spaces and tabs
// (line ends kept), empty ones dropped.
std::vector<std::string> splitVMNames(const std::string &list);
