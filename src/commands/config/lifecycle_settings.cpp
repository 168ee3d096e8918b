// When a VM runs: startup and shutdown behaviour, High Availability, the start/stop schedule and
// automatic snapshots.

#include "cli/command.hpp"
#include "client/change_helpers.hpp"
#include "client/net/performers.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

// The settings go first, then the reset: a failed patch does not hold the reset back.
void sendHighAvailability(const SettingsRun &run) {
  // `--reset` is declared with an empty key, so it is detected here by its option name rather than
  // through `run.changes`.
  const bool reset = run.values.given("reset");
  // Running without any option is rejected before any request is sent.
  if (run.changes.empty() && !reset)
    throw cli::ValidationError("Specify at least one option to change, or --reset.");
  // The key comes from the target's traits and is used for both the patch and the reset query.
  const std::string key(traits(run.target).key);
  // The patch is sent only when there are changes, so `--reset` on its own sends only the reset
  // request.
  if (!run.changes.empty())
    patchVM(key, run.name, run.config, run.changes);
  // The reset is a separate action request with the target name under `key`. If the URL cannot be
  // built, `apiURLOrThrow` throws and the reset is not sent.
  if (reset)
    sendActionRequest(apiURLOrThrow(run.config, "/vm/ha/reset", {{key, run.name}}),
                      run.config.token);
}

} // namespace

// Every startup option maps to its own key. The options marked "action" take the quoted word "Do
// Nothing" or a one-word action, as listed in their help.
const SettingsSection &startupSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "startup";
    s.abstract = "Edit startup and shutdown behaviour.";
    s.templateAbstract = "Edit startup/shutdown behaviour for a template.";
    s.examples = {"config startup ubuntu --auto-start true --startup-delay 10",
                  "config startup ubuntu --sleep-behavior Suspend --window-close Background",
                  "config startup ubuntu --auto-pause true --auto-pause-minutes 30 "
                  "--auto-pause-action Pause"};
    s.templateExamples = {
        "template config startup \"Ubuntu base\" --auto-start true --startup-delay 10",
        "template config startup \"Ubuntu base\" --sleep-behavior Suspend --window-close "
        "Background",
        "template config startup \"Ubuntu base\" --auto-pause true --auto-pause-minutes 30 "
        "--auto-pause-action Pause"};
    // For `window-close`, the placeholder lists the accepted words itself. The other behaviour
    // options show the generic placeholder "action".
    s.settings = {
        boolTextOption("auto-start", "autoStart", "Auto-start with app"),
        integerOption("startup-delay", "startupDelay", "Startup delay in seconds").value("seconds"),
        textOption("sleep-behavior", "sleepBehavior",
                   "On host sleep: \"Do Nothing\", Pause, Suspend, Shutdown or Stop")
            .value("action"),
        textOption("shutdown-behavior", "shutdownBehavior",
                   "On host shutdown: \"Do Nothing\", Suspend, Shutdown or Stop")
            .value("action"),
        textOption("window-close", "windowCloseBehavior",
                   "On window close: Ask, Suspend, Shutdown, Stop or Background")
            .value("Ask|Suspend|Shutdown|Stop|Background"),
        boolTextOption("auto-pause", "autoPauseEnabled", "Enable auto-pause on inactivity"),
        integerOption("auto-pause-minutes", "autoPauseMinutes", "Auto-pause idle minutes")
            .value("minutes"),
        textOption("auto-pause-action", "autoPauseAction",
                   "Auto-pause action: \"Do Nothing\", Pause, Suspend, Shutdown or Stop")
            .value("action"),
        boolTextOption("auto-pause-battery", "autoPauseBatteryEnabled",
                       "Enable auto-pause on low battery"),
        integerOption("auto-pause-battery-level", "autoPauseBatteryLevel",
                      "Battery level threshold (%) to trigger auto-pause")
            .value("percent")
            .forTemplate("Battery level threshold (%)"),
        textOption("auto-pause-battery-action", "autoPauseBatteryAction",
                   "Auto-pause battery action: \"Do Nothing\", Pause, Suspend, Shutdown or Stop")
            .value("action"),
    };
    return s;
  }();
  return section;
}

// This section sets no template abstract and no template examples. The ranges in the help texts
// (1-20, 5-1440 and so on) are not checked in this code.
const SettingsSection &haSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "ha";
    s.abstract = "Edit High Availability: restart the VM when it crashes, stops responding or was "
                 "left stopped by an unexpected exit.";
    s.discussion = "Settings change while the VM is stopped; --reset works at any time.\n"
                   "Show the settings and the live status with 'zemk config info ha <name>'.";
    s.settings = {
        boolTextOption("enabled", "haEnabled", "Enable High Availability"),
        textOption("policy", "haRestartPolicy",
                   "on-failure: crashes, hangs and unexpected exits; always: also when the guest "
                   "shuts itself down")
            .value("on-failure|always"),
        integerOption("max-restarts", "haMaxRestarts", "Restarts allowed within the window (1-20)")
            .value("count"),
        integerOption("window", "haRestartWindow", "Restart window in minutes (5-1440)")
            .value("minutes"),
        integerOption("delay", "haRestartDelay",
                      "Delay before the first restart, doubled for each further one (5-300)")
            .value("seconds"),
        boolTextOption("heartbeat", "haHeartbeat",
                       "Restart the VM when the guest stops answering the heartbeat"),
        textOption("heartbeat-source", "haHeartbeatSource",
                   "What the heartbeat checks: automatic (Guest Tools while connected, otherwise "
                   "the port), guest-tools or port")
            .value("automatic|guest-tools|port"),
        textOption("heartbeat-port", "haHeartbeatPort",
                   "Heartbeat TCP port, or 'default' (3389 for Windows, 22 otherwise)")
            .value("port|default"),
        integerOption("heartbeat-interval", "haHeartbeatInterval",
                      "Seconds between heartbeat checks (5-300)")
            .value("seconds"),
        integerOption("heartbeat-failures", "haHeartbeatFailures",
                      "Missed checks before the VM is restarted (2-60)")
            .value("count"),
        integerOption("boot-grace", "haBootGrace",
                      "Seconds after start or Mac wake when missed checks don't count (30-1800)")
            .value("seconds"),
        flagOption("reset", "", "Clear the Failed state and the restart count"),
    };
    // This replaces the default sending, so `--reset` can go out as its own request after any
    // patch.
    s.send = sendHighAvailability;
    return s;
  }();
  return section;
}

// Each time option is tied to a clear flag through `.cleared`. The clear flags have empty keys,
// like the HA reset flag.
const SettingsSection &scheduleSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "schedule";
    s.abstract = "Edit VM start/stop schedule.";
    s.templateAbstract = "Edit schedule for a template.";
    s.examples = {"config schedule ubuntu --enabled true --days 1,2,3,4,5 --start-time 08:30 "
                  "--stop-time 18:00"};
    s.templateExamples = {"template config schedule \"Ubuntu base\" --enabled true --days "
                          "1,2,3,4,5 --start-time 08:30 --stop-time 18:00"};
    // `--days` is plain text, so the comma-separated list is passed on as typed, for example
    // "1,2,3,4,5".
    s.settings = {
        boolTextOption("enabled", "scheduleEnabled", "Enable scheduling"),
        textOption("days", "scheduleDays",
                   "Comma-separated days 1-7 (1=Mon, 7=Sun), e.g. \"1,2,3,4,5\"")
            .value("days")
            .forTemplate("Comma-separated days 1-7 (1=Mon, 7=Sun)"),
        textOption("start-time", "scheduleStart", "Start time HH:mm")
            .value("HH:mm")
            .cleared("clear-start-time"),
        textOption("stop-time", "scheduleStop", "Stop time HH:mm")
            .value("HH:mm")
            .cleared("clear-stop-time"),
        flagOption("clear-start-time", "", "Clear the scheduled start time"),
        flagOption("clear-stop-time", "", "Clear the scheduled stop time"),
    };
    return s;
  }();
  return section;
}

// `--type` takes one of the frequency words listed in its help, quoting the two-word ones, and
// `--max` sets how many snapshots are kept.
const SettingsSection &autoSnapshotSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "auto-snapshot";
    s.abstract = "Edit automatic snapshot settings.";
    s.templateAbstract = "Edit auto-snapshot settings for a template.";
    s.examples = {"config auto-snapshot ubuntu --enabled true --type Daily --max 7"};
    s.templateExamples = {
        "template config auto-snapshot \"Ubuntu base\" --enabled true --type Daily --max 7"};
    s.settings = {
        boolTextOption("enabled", "autoSnapshotsEnable", "Enable auto-snapshots"),
        textOption("prefix", "autoSnapshotsPrefix", "Snapshot name prefix"),
        textOption("type", "autoSnapshotsType",
                   "Snapshot frequency: \"On Start\", Daily, Weekly, Monthly or \"On Shutdown\"")
            .value("frequency")
            .forTemplate("Frequency: \"On Start\", Daily, Weekly, Monthly or \"On Shutdown\""),
        integerOption("max", "autoSnapshotsMax", "Maximum number of auto-snapshots to keep")
            .value("count")
            .forTemplate("Maximum snapshots to keep"),
    };
    return s;
  }();
  return section;
}
