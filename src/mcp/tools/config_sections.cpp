/*
 * Holds the static table of configuration sections. Each section records the settings
 * vm_config_set accepts as parameters, whether the whole section is VM-only, which of its settings
 * are VM-only, and the configuration fields vm_config_get reads back. Rows are written as compact
 * Setting literals that convert to MCPParam when the table is first built. findConfigSection looks
 * a section up by name, and renderSettingsSchema turns the whole table into a JSON schema, hiding
 * secret settings unless the call's policy allows secrets. The table is built once and lives for
 * the rest of the program, so pointers into it stay valid.
 */
#include "mcp/tools/config_sections.hpp"

#include "mcp/results.hpp"

namespace mcp {

namespace {

using T = MCPParamType;
using Names = std::vector<std::string>;

// A compact row for one setting, filled positionally in field order. For example, {"cpu",
// T::integer, "cpu", "CPU cores.", {}, 1} leaves enumValues empty and sets minimum 1.
struct Setting {
  std::string name;
  // Its numeric value indexes the type names in renderSettingsSchema.
  T type;
  std::string api; // empty: no /vm/patch key of its own
  std::string description;
  // An empty list means no enum constraint and is not copied into the parameter.
  Names enumValues{};
  // Unset bounds stay unset in the parameter and are left out of the schema.
  std::optional<double> minimum{};
  std::optional<double> maximum{};
  // Secret settings are hidden from the schema unless the call's policy allows secrets.
  bool secret = false;

  // This conversion is implicit, which lets settings() build an MCPParam vector straight from
  // Setting rows. required is not set here and keeps MCPParam's default.
  operator MCPParam() const {
    MCPParam p{.name = name, .type = type, .description = description};
    // enumValues and api are set only when non-empty, so an empty list or string stays absent in
    // the parameter and does not become an empty constraint or key.
    if (!enumValues.empty())
      p.enumValues = enumValues;
    if (!api.empty())
      p.api = api;
    // secret and both bounds are copied as they are, unset bounds included.
    p.secret = secret;
    p.minimum = minimum;
    p.maximum = maximum;
    return p;
  }
};

// The range constructor converts each row through the conversion operator, keeping the rows'
// order.
std::vector<MCPParam> settings(std::initializer_list<Setting> rows) {
  return {rows.begin(), rows.end()};
}

// Shared by sleep_behavior, auto_pause_action and auto_pause_battery_action. shutdown_behavior
// writes out its own list, which has no Pause.
const Names kBehaviors = {"Do Nothing", "Pause", "Suspend", "Shutdown", "Stop"};

} // namespace

// Built on the first call and returned by reference from then on.
const std::vector<MCPConfigSection> &configSections() {
  // Each row gives a section identifier, a second identifier (hyphenated where the first has an
  // underscore), a summary, its settings, and a section-wide VM-only flag (set for ha,
  // provisioning and ssh). Next come the set of settings that are VM-only on their own (auto under
  // display, dfu_restore under restore_image) and the configuration fields vm_config_get reports.
  // Settings with an empty api, such as auto, the passwords and the clear_ flags, have no
  // /vm/patch key. A field like inputDevice.keyboard names a nested member.
  static const std::vector<MCPConfigSection> table = {
      {"general",
       "general",
       "Name, description, distro, headless, fullscreen, nested virtualization, entropy device.",
       settings({
           {"new_name", T::string, "newName", "Rename the VM or template."},
           {"description", T::string, "descr", "Description."},
           {"distro", T::string, "distro",
            "Distro/version, e.g. Ubuntu, Debian, Sequoia, Windows 11."},
           {"headless", T::boolean, "headless", "Run without a display window."},
           {"fullscreen", T::boolean, "fullScreen", "Launch fullscreen."},
           {"nested_virt", T::boolean, "nestedVirt", "Nested virtualization."},
           {"entropy", T::boolean, "entropy", "Entropy device."},
       }),
       false,
       {},
       {"name", "os", "distro", "descr", "headless", "fullScreen", "nestedVirt", "entropy"}},
      {"cpu",
       "cpu",
       "CPU cores, memory and memory ballooning.",
       settings({
           {"cpu", T::integer, "cpu", "CPU cores.", {}, 1},
           {"memory", T::integer, "memory", "Memory in MB (at least 256).", {}, 256},
           {"balloon", T::boolean, "memoryBalloon", "Memory ballooning."},
       }),
       false,
       {},
       {"cpu", "memorySize", "memoryBalloon"}},
      {"display",
       "display",
       "Display window, resolution, PPI, Windows HiDPI and 3D acceleration.",
       settings({
           {"active", T::boolean, "displayActive", "Show the display window."},
           {"auto", T::boolean, "",
            "Automatic resolution (true) or the fixed width/height (false). VMs only."},
           {"width", T::integer, "displayWidth", "Width in pixels.", {}, 1},
           {"height", T::integer, "displayHeight", "Height in pixels.", {}, 1},
           {"ppi", T::integer, "displayPpi", "Pixels per inch.", {}, 1},
           {"hidpi", T::boolean, "displayHidpi", "Windows: Retina resolution with 200% scaling."},
           {"accel3d", T::boolean, "displayAccel3d",
            "Windows: experimental DirectX/OpenGL acceleration."},
           {"directx12", T::boolean, "displayDirectx12",
            "Windows: DirectX 12 on D3DMetal (needs accel3d)."},
       }),
       false,
       {"auto"},
       {"displayActive", "displayHost", "displayForce", "displayWidth", "displayHeight",
        "displayPpi", "displayHidpi", "displayAccel3d", "displayDirectx12"}},
      {"sound",
       "sound",
       "Audio input/output and which Mac devices they use.",
       settings({
           {"input", T::boolean, "soundInput", "Audio input (microphone)."},
           {"output", T::boolean, "soundOutput", "Audio output (speakers)."},
           {"input_device", T::string, "soundInputDevice",
            "Microphone name or id (host_devices audio_devices), or 'default'."},
           {"output_device", T::string, "soundOutputDevice",
            "Output name or id (host_devices audio_devices), or 'default'."},
           {"sound_card",
            T::string,
            "soundDevice",
            "Windows: hda (HD Audio) or usb (USB Audio).",
            {"hda", "usb"}},
       }),
       false,
       {},
       {"soundDevice", "soundInput", "soundInputDeviceName", "soundOutput",
        "soundOutputDeviceName"}},
      {"camera",
       "camera",
       "Use a Mac camera in the VM.",
       settings({
           {"enabled", T::boolean, "cameraEnabled", "Connect the camera."},
           {"device", T::string, "cameraDevice",
            "Camera name or id (host_devices cameras), or 'preferred'."},
       }),
       false,
       {},
       {"cameraEnabled", "cameraDeviceName"}},
      {"input",
       "input",
       "Keyboard and mouse type.",
       settings({
           {"keyboard", T::string, "inputKeyboard", "Keyboard type.", {"Mac", "Legacy"}},
           {"mouse", T::string, "inputMouse", "Mouse type.", {"Mac", "Legacy"}},
       }),
       false,
       {},
       {"inputDevice.keyboard", "inputDevice.mouse"}},
      {"startup",
       "startup",
       "Auto start, delays, and what happens on Mac sleep/shutdown, window close, idle and low "
       "battery.",
       settings({
           {"auto_start", T::boolean, "autoStart", "Start with the app."},
           {"startup_delay", T::integer, "startupDelay", "Startup delay in seconds.", {}, 0},
           {"sleep_behavior", T::string, "sleepBehavior", "On Mac sleep.", kBehaviors},
           {"shutdown_behavior",
            T::string,
            "shutdownBehavior",
            "On Mac shutdown.",
            {"Do Nothing", "Suspend", "Shutdown", "Stop"}},
           {"window_close",
            T::string,
            "windowCloseBehavior",
            "On window close.",
            {"Ask", "Suspend", "Shutdown", "Stop", "Background"}},
           {"auto_pause", T::boolean, "autoPauseEnabled", "Act when idle."},
           {"auto_pause_minutes",
            T::integer,
            "autoPauseMinutes",
            "Idle minutes before acting.",
            {},
            1},
           {"auto_pause_action", T::string, "autoPauseAction", "Action when idle.", kBehaviors},
           {"auto_pause_battery", T::boolean, "autoPauseBatteryEnabled", "Act on low battery."},
           {"auto_pause_battery_level",
            T::integer,
            "autoPauseBatteryLevel",
            "Battery level (%) that triggers it.",
            {},
            1,
            100},
           {"auto_pause_battery_action", T::string, "autoPauseBatteryAction",
            "Action on low battery.", kBehaviors},
       }),
       false,
       {},
       {"autoStart", "startupDelay", "sleepBehavior", "shutdownBehavior", "windowCloseBehavior",
        "autoPauseEnabled", "autoPauseMinutes", "autoPauseAction", "autoPauseBatteryEnabled",
        "autoPauseBatteryLevel", "autoPauseBatteryAction"}},
      {"ha",
       "ha",
       "High Availability: restart the VM after crashes, hangs or unexpected exits (change while "
       "stopped). Reset with action ha_reset.",
       settings({
           {"enabled", T::boolean, "haEnabled", "Enable High Availability."},
           {"policy",
            T::string,
            "haRestartPolicy",
            "on-failure, or always (also when the guest shuts itself down).",
            {"on-failure", "always"}},
           {"max_restarts",
            T::integer,
            "haMaxRestarts",
            "Restarts allowed within the window (1-20).",
            {},
            1,
            20},
           {"window",
            T::integer,
            "haRestartWindow",
            "Restart window in minutes (5-1440).",
            {},
            5,
            1440},
           {"delay",
            T::integer,
            "haRestartDelay",
            "Seconds before the first restart, doubled each time (5-300).",
            {},
            5,
            300},
           {"heartbeat", T::boolean, "haHeartbeat",
            "Restart when the guest stops answering the heartbeat."},
           {"heartbeat_source",
            T::string,
            "haHeartbeatSource",
            "What the heartbeat checks.",
            {"automatic", "guest-tools", "port"}},
           {"heartbeat_port", T::string, "haHeartbeatPort",
            "Heartbeat TCP port, or 'default' (3389 Windows, 22 otherwise)."},
           {"heartbeat_interval",
            T::integer,
            "haHeartbeatInterval",
            "Seconds between checks (5-300).",
            {},
            5,
            300},
           {"heartbeat_failures",
            T::integer,
            "haHeartbeatFailures",
            "Missed checks before restarting (2-60).",
            {},
            2,
            60},
           {"boot_grace",
            T::integer,
            "haBootGrace",
            "Seconds after start or wake when misses don't count (30-1800).",
            {},
            30,
            1800},
       }),
       true,
       {},
       {"haEnabled", "haRestartPolicy", "haMaxRestarts", "haRestartWindow", "haRestartDelay",
        "haHeartbeat", "haHeartbeatSource", "haHeartbeatPort", "haHeartbeatInterval",
        "haHeartbeatFailures", "haBootGrace", "haStatus"}},
      {"security",
       "security",
       "Clipboard and file sharing, Windows integrations, screenshot/recording/stats permissions, "
       "VM password.",
       settings({
           {"clipboard", T::boolean, "secClipboard", "Clipboard sharing."},
           {"copy_paste_files", T::boolean, "secCopyPasteFiles",
            "Windows, macOS and Linux: copy and paste files between VM and Mac."},
           {"time_sync", T::boolean, "secTimeSync",
            "Windows: keep the guest clock on the Mac's time."},
           {"auto_update_guest_tools", T::boolean, "secAutoUpdateGuestTools",
            "Windows: update Guest Tools automatically."},
           {"share_printer", T::boolean, "secSharePrinter",
            "Windows: printer that prints through the Mac."},
           {"share_battery", T::boolean, "secShareBattery",
            "Windows: show the Mac's battery to Windows."},
           {"share_notifications", T::boolean, "secShareNotifications",
            "Windows: show Windows notifications on the Mac."},
           {"screenshot", T::boolean, "secScreenshot", "Allow screenshots."},
           {"screen_record", T::boolean, "secScreenRecord", "Allow screen recording."},
           {"stats", T::boolean, "secStats", "Allow stats access."},
           {"password",
            T::string,
            "",
            "Set the VM password (needs --allow-secrets).",
            {},
            {},
            {},
            true},
           {"clear_password",
            T::boolean,
            "",
            "Remove the VM password (needs --allow-secrets).",
            {},
            {},
            {},
            true},
       }),
       false,
       {},
       {"secClipboard", "secCopyPasteFiles", "secTimeSync", "secAutoUpdateGuestTools",
        "secSharePrinter", "secShareBattery", "secShareNotifications", "secScreenshot",
        "secScreenRecord", "secStats", "hasPassword"}},
      {"provisioning",
       "provisioning",
       "First-boot user: macOS 27+ creates it; Windows installs by itself (until installed).",
       settings({
           {"enabled", T::boolean, "provisioningEnabled", "Enable provisioning."},
           {"full_name", T::string, "provisioningFullName", "User's full name."},
           {"username", T::string, "provisioningUsername", "Login username."},
           {"password",
            T::string,
            "",
            "Account password, encrypted before sending (needs --allow-secrets).",
            {},
            {},
            {},
            true},
           {"auto_login", T::boolean, "provisioningAutoLogin",
            "Log in automatically on first boot."},
           {"remote_login", T::boolean, "provisioningRemoteLogin",
            "macOS: enable SSH / Remote Login."},
       }),
       true,
       {},
       {}},
      {"schedule",
       "schedule",
       "Start and stop the VM on a schedule.",
       settings({
           {"enabled", T::boolean, "scheduleEnabled", "Enable the schedule."},
           {"days", T::string, "scheduleDays",
            "Comma-separated days 1-7 (1 = Monday), e.g. \"1,2,3,4,5\"."},
           {"start_time", T::string, "scheduleStart", "Start time HH:mm."},
           {"stop_time", T::string, "scheduleStop", "Stop time HH:mm."},
           {"clear_start_time", T::boolean, "", "Clear the start time."},
           {"clear_stop_time", T::boolean, "", "Clear the stop time."},
       }),
       false,
       {},
       {"scheduleEnabled", "scheduleDays", "scheduleStart", "scheduleStop"}},
      {"auto_snapshot",
       "auto-snapshot",
       "Automatic snapshots.",
       settings({
           {"enabled", T::boolean, "autoSnapshotsEnable", "Enable automatic snapshots."},
           {"prefix", T::string, "autoSnapshotsPrefix", "Snapshot name prefix."},
           {"type",
            T::string,
            "autoSnapshotsType",
            "When to take them.",
            {"On Start", "Daily", "Weekly", "Monthly", "On Shutdown"}},
           {"max", T::integer, "autoSnapshotsMax", "Maximum automatic snapshots kept.", {}, 1},
       }),
       false,
       {},
       {"autoSnapshotsEnable", "autoSnapshotsPrefix", "autoSnapshotsType", "autoSnapshotsMax"}},
      {"rosetta",
       "rosetta",
       "Rosetta x86_64 translation (Linux VMs).",
       settings({
           {"enabled", T::boolean, "rosettaEnable", "Enable Rosetta."},
           {"mount_name", T::string, "rosettaName", "Mount tag."},
           {"caching", T::boolean, "rosettaCaching", "Rosetta caching."},
       }),
       false,
       {},
       {"rosetta"}},
      {"restore_image",
       "restore-image",
       "macOS IPSW restore image.",
       settings({
           {"image", T::string, "restoreImage", "Image alias, name or filename."},
           {"dfu_restore", T::boolean, "",
            "Use DFU restore (only if the standard installation fails). VMs only."},
       }),
       false,
       {"dfu_restore"},
       {"ipswPath"}},
      {"boot_disk",
       "boot-disk",
       "Boot device.",
       settings({
           {"device", T::string, "bootDisk",
            "Disk, CD/DVD or network block device name; \"Auto\"; or \"Recovery\" (macOS)."},
       }),
       false,
       {},
       {"bootDisk"}},
      {"ssh",
       "ssh",
       "SSH credentials stored for web SSH auto-connect.",
       settings({
           {"username", T::string, "sshUsername", "SSH username."},
           {"port", T::integer, "sshPort", "SSH port.", {}, 1, 65535},
           {"auth_type",
            T::string,
            "sshAuthType",
            "Authentication type.",
            {"password", "privateKey"}},
           {"password",
            T::string,
            "",
            "SSH password, encrypted before sending (needs --allow-secrets).",
            {},
            {},
            {},
            true},
           {"key_file",
            T::string,
            "",
            "Path of a PEM private key (Ed25519 or ECDSA) on the Mac running zemk; read and "
            "encrypted before sending (needs --allow-secrets).",
            {},
            {},
            {},
            true},
           {"clear_credentials",
            T::boolean,
            "",
            "Remove all stored SSH credentials.",
            {},
            {},
            {},
            true},
       }),
       true,
       {},
       {"sshUsername", "sshPort", "sshAuthType", "sshHasPassword", "sshHasPrivateKey"}},
  };
  // The row order also sets the order of vm_config_get's section choices after "all".
  return table;
}

// A linear scan by exact, case-sensitive name. The first match wins, and nullptr means the name is
// unknown. The returned pointer refers into the static table.
const MCPConfigSection *findConfigSection(std::string_view name) {
  for (const MCPConfigSection &s : configSections())
    if (s.name == name)
      return &s;
  return nullptr;
}

// Renders every section under its name as {summary, vmOnly, settings}, even a section whose
// settings are all filtered out. Each setting keeps its caller-facing name, e.g. new_name, not its
// api key newName.
MCPToolResult renderSettingsSchema(const MCPCall &call) {
  // Indexed by the numeric value of MCPParamType, so this order must match the order of its
  // enumerators; T::boolean must be 3 to print "boolean".
  static constexpr const char *typeWords[] = {"string",  "integer", "number",
                                              "boolean", "array",   "object"};
  Value sections = Value::object();
  for (const MCPConfigSection &row : configSections()) {
    Value settings = Value::object();
    for (const MCPParam &s : row.settings) {
      // The secret rows are the passwords, clear_password, and ssh's key_file and
      // clear_credentials. Without allowSecrets, the ssh section lists only username, port and
      // auth_type.
      if (s.secret && !call.policy.allowSecrets)
        continue;
      Value entry{{"type", typeWords[static_cast<size_t>(s.type)]}, {"description", s.description}};
      // enum, minimum and maximum appear only when set. For example, ha's max_restarts gets
      // minimum 1 and maximum 20, while fullscreen gets neither.
      if (s.enumValues)
        entry["enum"] = *s.enumValues;
      if (s.minimum)
        entry["minimum"] = *s.minimum;
      if (s.maximum)
        entry["maximum"] = *s.maximum;
      // A per-setting vmOnly appears only when true. The section-level vmOnly below is always
      // written, true or false.
      if (row.vmOnlyKeys.count(s.name))
        entry["vmOnly"] = true;
      settings[s.name] = std::move(entry);
    }
    sections[row.name] =
        Value{{"summary", row.summary}, {"vmOnly", row.vmOnly}, {"settings", std::move(settings)}};
  }
  // The result varies between callers only through allowSecrets.
  return makeJSONResult(Value{{"sections", std::move(sections)}}, false);
}

} // namespace mcp
