#pragma once
// The command model of the argument parser.
//
// A command is a struct deriving from `cli::Command`. It names itself through a
// static `configuration()` (name, abstract, discussion, subcommands), binds its
// option fields in `declare`, may check them in `validate`, and does its work in
// `run`. The parser creates only the selected command; help, usage and
// completion create throw-away instances to read the declarations.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/options.hpp"

namespace cli {

class Command;

struct CommandConfig;

// A reference to a command type: its configuration and a factory.
struct CommandSpec {
  const CommandConfig &(*config)();
  std::unique_ptr<Command> (*make)();
};

struct CommandConfig {
  std::string name;
  std::string abstract;
  std::string discussion;
  std::string version;                  // only the root sets it (--version)
  std::vector<CommandSpec> subcommands; // a group when not empty
  std::string defaultSubcommand;        // name of a subcommand, or empty
  bool shouldDisplay = true;
  // Worked examples shown after the help, each a command line without the
  // program name ("start ubuntu").
  std::vector<std::string> examples;
  bool isGroup = false; // a group even before any subcommand is registered
  bool group() const { return isGroup || !subcommands.empty(); }
};

// The configuration of a command that is not a group.
inline CommandConfig commandConfig(std::string name, std::string abstract,
                                   std::vector<std::string> examples = {},
                                   std::string discussion = {}) {
  CommandConfig c;
  c.name = std::move(name);
  c.abstract = std::move(abstract);
  c.discussion = std::move(discussion);
  c.examples = std::move(examples);
  return c;
}

// The configuration of a group: a name, an abstract and its subcommands.
inline CommandConfig groupConfig(std::string name, std::string abstract,
                                 std::vector<CommandSpec> subcommands = {},
                                 std::string defaultSubcommand = {}) {
  CommandConfig c;
  c.name = std::move(name);
  c.abstract = std::move(abstract);
  c.subcommands = std::move(subcommands);
  c.defaultSubcommand = std::move(defaultSubcommand);
  c.isGroup = true;
  return c;
}

class Command {
public:
  virtual ~Command() = default;
  virtual void declare(Options &) {}
  virtual void validate() {}
  // Groups never run: the parser answers a group given alone with its help.
  virtual void run() {}
};

template <class T> CommandSpec spec() {
  return {&T::configuration, [] { return std::unique_ptr<Command>(std::make_unique<T>()); }};
}

// A command's own refusal of its input: reported as a usage error (status 64).
struct ValidationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Ends the process with the given status and no further output.
struct ExitCode {
  int status;
};

} // namespace cli
