#pragma once
// `shell`: the interactive mode. Resolves the connection once, then runs each
// typed line as a command line of the program against it.

#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

// What the shell runs typed lines through: the program's root command, its
// help-with-examples hook and the help width. The root command registers the
// shell with these, so the shell knows no command of its own.
struct ShellProgram {
  const cli::CommandSpec &(*root)() = nullptr;
  std::optional<std::string> (*helpWithExamples)(const std::vector<std::string> &words) = nullptr;
  int (*width)() = nullptr;
};

struct Shell : cli::Command {
  RemoteOptions remote;
  ShellProgram program;

  explicit Shell(ShellProgram p) : program(p) {}

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override { remote.declare(o); }
  void run() override;
};

namespace shell {

// The options that carry `config` to every typed command line.
std::vector<std::string> connectionWords(const ResolvedConfig &config);

// `message` with the token replaced by "***" where it stands as itself: in
// the connection word "--token=<token>" and as a whole word. The same text
// inside other words is left alone (a short token must not garble help).
std::string maskToken(std::string_view message, const std::string &token);

} // namespace shell
