/*
 * Defines the `logs` group, whose default subcommand is `list`, and the two subcommands
 * themselves. `logs list` can first stream entries with followLogs and then fetches /vm/logs with
 * a limit and prints it in the chosen format. `logs clear` sends a single action request by VM
 * name.
 */
#include "commands/vm/logs.hpp"

#include <cstdio>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/logs.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Logs::configuration() {
  // The configuration is built once inside a lambda so that examples can be added after
  // groupConfig builds it.
  static const cli::CommandConfig c = [] {
    cli::CommandConfig c =
        cli::groupConfig("logs", "Show or clear logs for a VM.",
                         {cli::spec<LogsList>(), cli::spec<LogsClear>()}, "list");
    c.examples = {"logs list ubuntu --limit 200"};
    return c;
  }();
  return c;
}

const cli::CommandConfig &LogsList::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "list", "Show logs for a VM.",
      {"logs list ubuntu", "logs list win11 --limit 20 --format json", "logs list ubuntu -f"});
  return c;
}

void LogsList::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
  o.argument(name, "name", "VM name");
  o.option(limit, "limit", "Max number of log entries to show (default: 50)", "count");
  o.flag(follow, "follow", "Stream new log entries as they arrive (Ctrl+C to stop).").short_('f');
}

void LogsList::run() {
  ResolvedConfig config = resolveConnection(remote);
  if (follow) {
    // The announcement is flushed before streaming starts so it appears ahead of the first entry.
    std::string announcement = "  Following logs for '" + name + "' — press Ctrl+C to stop.\n\n";
    std::fwrite(announcement.data(), 1, announcement.size(), stdout);
    std::fflush(stdout);
    // When followLogs returns, run goes on to the one-shot fetch below as well.
    followLogs(name, config);
  }
  std::string url =
      apiURLOrThrow(config, "/vm/logs", {{"name", name}, {"limit", std::to_string(limit)}});
  showLogEntries(url, config.token, output.format);
}

const cli::CommandConfig &LogsClear::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("clear", "Clear logs for a VM.", {"logs clear ubuntu"});
  return c;
}

void LogsClear::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
}

// This uses the default URL failure message.
void LogsClear::run() { sendVMAction(remote, "/vm/logs/clear", {{"name", name}}); }
