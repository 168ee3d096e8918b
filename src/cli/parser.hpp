#pragma once
// Parsing a word list against a command tree, help and usage texts, the error
// exit, and shell completion scripts.

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"

namespace cli {

using Path = std::vector<std::string>; // subcommand names from the root

// Thrown by `parse` for the help flags, the `help` word and a group given alone.
struct HelpRequest {
  Path path;
};
struct VersionRequest {};
struct CompletionRequest {
  std::string shell;
};
// Unknown command or option, missing or malformed value, failed validation.
struct UsageError {
  std::string message;
  Path path;
};

struct Parsed {
  std::unique_ptr<Command> command;
  Path path;
};

// Parses `words` (without the program name) against `root`. Throws
// HelpRequest, VersionRequest, CompletionRequest or UsageError.
Parsed parse(const CommandSpec &root, const std::vector<std::string> &words);

// The command at `path`, or nullptr.
const CommandSpec *find(const CommandSpec &root, const Path &path);

// The help of the command at `path`, laid out for `width` columns, hidden
// options left out. Ends with a line end.
std::string helpText(const CommandSpec &root, const Path &path, int width);

// "Usage: …" and the pointer to --help, each line ending in a line end.
std::string usageText(const CommandSpec &root, const Path &path, int width);

// Prints what `error` calls for and ends the process with its status: help and
// version on stdout (0), usage and validation errors on stderr (64), an exit
// code as it is, anything else as "Error: " + its description (1).
[[noreturn]] void exitWithError(const CommandSpec &root, const Path &path, std::exception_ptr error,
                                int width);

// The message alone, for callers that go on after an error (the shell): no
// "Error: " label, no usage; the help text for a help request; empty for an
// exit code.
std::string shortMessage(const CommandSpec &root, std::exception_ptr error, int width);

// A completion script for "bash", "zsh" or "fish"; throws UsageError otherwise.
std::string completionScript(const CommandSpec &root, std::string_view shell);

// Flushes stdout and stderr and ends the process.
[[noreturn]] void exitProcess(int status);

} // namespace cli
