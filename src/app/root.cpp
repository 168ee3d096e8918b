/*
 * Defines the top-level command: its help texts, its version, the root examples and the ordered
 * list of every subcommand, plus the spec of the interactive shell. Both the configuration and the
 * root spec are function-local statics built on first use. The shell's spec stores only function
 * pointers, so the shell can reach back to the root command without any construction cycle: the
 * configuration runs only when something first reads it.
 */
#include "app/root.hpp"

#include "app/help_examples.hpp"
#include "commands/config/config.hpp"
#include "commands/server/groups.hpp"
#include "commands/snapshots/groups.hpp"
#include "commands/templates/template.hpp"
#include "commands/vm/balloon.hpp"
#include "commands/vm/create.hpp"
#include "commands/vm/details.hpp"
#include "commands/vm/devices.hpp"
#include "commands/vm/library.hpp"
#include "commands/vm/lifecycle.hpp"
#include "commands/vm/list.hpp"
#include "commands/vm/lock.hpp"
#include "commands/vm/logs.hpp"
#include "commands/vm/manage.hpp"
#include "commands/vm/resources.hpp"
#include "commands/vm/screenshot.hpp"
#include "commands/vm/usb.hpp"
#include "commands/vm/watch.hpp"
#include "mcp/command.hpp"
#include "shell/shell.hpp"

namespace {

// The shell runs typed lines through this root command.
cli::CommandSpec shellSpec() {
  // Built by hand instead of through cli::spec because the shell is constructed with a program
  // bundle. The bundle holds the root-command accessor, the help-with-examples builder and the
  // width function, so typed lines go through the same parsing, help and wrapping paths as the
  // process's own arguments.
  return {&Shell::configuration, [] {
            return std::unique_ptr<cli::Command>(std::make_unique<Shell>(
                ShellProgram{&rootCommand, &buildHelpWithExamples, &helpWidth}));
          }};
}

} // namespace

const cli::CommandConfig &HalvoraCLI::configuration() {
  // Built once, on the first call. Parsing, help, completion, the example table and the shell all
  // read this same object afterwards.
  static const cli::CommandConfig config = [] {
    cli::CommandConfig c;
    c.name = "zemk";
    c.abstract = "Halvora CLI";
    // The help renderer wraps each line separately and reuses a line's leading spaces as the
    // indent of its continuation lines. So the indented variable list stays aligned, and each
    // empty line prints as a blank line.
    c.discussion = "Manage Halvora VMs from macOS, Windows or Linux.\n"
                   "macOS supports local and remote connections.\n"
                   "Windows and Linux are remote clients only; VMs run on the Mac.\n"
                   "Disks and host devices also remain on the Mac.\n"
                   "\n"
                   "REMOTE SETUP\n"
                   "On the Mac, keep Halvora running. In Settings > CLI, enable\n"
                   "Enable CLI Server and External Access. Use a reachable Mac host name\n"
                   "or IP (without a URL scheme), port, and server or scoped access token.\n"
                   "\n"
                   "Pass connection options after a command, or set environment variables:\n"
                   "  ZEMK_SERVER     Mac host name or IP\n"
                   "  ZEMK_PORT       Server port (default: 49152)\n"
                   "  ZEMK_TOKEN      Access token (avoid putting tokens in arguments)\n"
                   "  ZEMK_SECURE     1 for HTTPS (recommended), 0 for HTTP\n"
                   "Environment variables apply to this terminal and processes started from it.\n"
                   "Use --profile <name> for saved connections in ~/.zemkrc.\n"
                   "\n"
                   "HTTPS\n"
                   "Windows and Linux require a certificate trusted by their TLS backend.\n"
                   "On macOS only, --trust-certificate bypasses certificate verification.\n"
                   "Installing the certificate is safer.\n"
                   "Certificate export, fingerprint checks and trust instructions:\n"
                   "  see Help > Command Line > HTTPS Certificates in Halvora on the Mac.\n"
                   "\n"
                   "Run 'zemk <command> --help' for command options.\n"
                   "Run 'zemk mcp --help' for AI assistant setup.";
    // Only the root sets a version. So --version is accepted by the parser, listed in help and
    // offered by completion only at this level.
    c.version = "2.0";
    // Stored under the empty path, so they follow the root's own help, each prefixed with the
    // program name and wrapped with options kept beside their values.
    c.examples = {"list --server 192.168.1.20 --port 49152 --token YOUR_TOKEN --secure",
                  "list --profile studio", "start ubuntu --profile studio",
                  "config startup --help"};
    // The order is the order of the root help's command list.
    c.subcommands = {
        cli::spec<List>(),
        cli::spec<Watch>(),
        cli::spec<Start>(),
        cli::spec<Stop>(),
        cli::spec<Shutdown>(),
        cli::spec<Pause>(),
        cli::spec<Resume>(),
        cli::spec<Suspend>(),
        cli::spec<Restart>(),
        cli::spec<Delete>(),
        cli::spec<Clone>(),
        cli::spec<Rename>(),
        cli::spec<Status>(),
        cli::spec<Info>(),
        cli::spec<Ip>(),
        cli::spec<Stats>(),
        cli::spec<Resources>(),
        cli::spec<Screenshot>(),
        cli::spec<Logs>(),
        cli::spec<Unlock>(),
        cli::spec<Lock>(),
        cli::spec<Create>(),
        cli::spec<Images>(),
        cli::spec<Snapshot>(),
        cli::spec<Template>(),
        cli::spec<Network>(),
        cli::spec<Balloon>(),
        cli::spec<CheckpointGroup>(),
        cli::spec<LinkedCloneGroup>(),
        cli::spec<Favorite>(),
        cli::spec<TagColor>(),
        cli::spec<VMGroup>(),
        cli::spec<USB>(),
        cli::spec<GuestTools>(),
        cli::spec<Cameras>(),
        cli::spec<CameraGroup>(),
        cli::spec<AudioDevices>(),
        cli::spec<SoundGroup>(),
        cli::spec<Config>(),
        cli::spec<ServerSettings>(),
        cli::spec<Token>(),
        shellSpec(),
        cli::spec<MCP>(),
    };
    // With no words, or with a first word that is an option other than the help and version flags,
    // the parser descends into this subcommand. A first word naming no subcommand is passed to it
    // only when it declares a positional argument; otherwise that word is an unknown-subcommand
    // error.
    c.defaultSubcommand = "shell";
    return c;
  }();
  return config;
}

const cli::CommandSpec &rootCommand() {
  // Holds only the two function pointers; the configuration itself is built when first read.
  static const cli::CommandSpec spec = cli::spec<HalvoraCLI>();
  return spec;
}
