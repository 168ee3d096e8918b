/*
 * Holds the fixed table of configuration sections with their label rows and the device-name
 * fallbacks, and renders one section of a settings record as label rows. showConfigSection fetches
 * the record through fetchAndPrintKeyed, which hands the reply to printConfigSection. That
 * function stops when singleObjectReply yields no body, rejects a body whose result is "error",
 * looks the section up by exact name, then fills each row with a device fallback, a sound card
 * name or the formatted value. sectionArgumentHelp reads the same table, so the help text and the
 * lookup always agree on the names.
 */
#include "commands/config/section_view.hpp"

#include <algorithm>

#include "client/net/performers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/printers.hpp"
#include "client/text/json.hpp"

// The order here is the order the help lists the sections in. The third field, true for "ha" and
// "ssh" only, marks them VM-only. A key with a dot names a field of a nested object, which
// formatConfigValue resolves.
const std::vector<ConfigSection> &configSectionTable() {
  // Built once on first call; every string_view points at a literal, so the views stay valid for
  // the whole program.
  static const std::vector<ConfigSection> table = {
      {"general",
       {{"name", "Name"},
        {"os", "OS"},
        {"distro", "Distro"},
        {"descr", "Description"},
        {"headless", "Headless"},
        {"fullScreen", "Fullscreen"},
        {"nestedVirt", "Nested Virt"},
        {"entropy", "Entropy Device"}}},
      {"cpu",
       {{"cpu", "CPU Cores"}, {"memorySize", "Memory (MB)"}, {"memoryBalloon", "Memory Balloon"}}},
      {"display",
       {{"displayActive", "Display Active"},
        {"displayHost", "Auto Resolution"},
        {"displayForce", "Force Resolution"},
        {"displayWidth", "Width"},
        {"displayHeight", "Height"},
        {"displayPpi", "PPI"},
        {"displayHidpi", "HiDPI"},
        {"displayAccel3d", "3D Acceleration"},
        {"displayDirectx12", "DirectX 12"}}},
      {"sound",
       {{"soundDevice", "Sound Card"},
        {"soundInput", "Sound Input"},
        {"soundInputDeviceName", "Microphone Used"},
        {"soundOutput", "Sound Output"},
        {"soundOutputDeviceName", "Output Used"}}},
      {"camera", {{"cameraEnabled", "Camera"}, {"cameraDeviceName", "Camera Used"}}},
      {"input", {{"inputDevice.keyboard", "Keyboard"}, {"inputDevice.mouse", "Mouse"}}},
      {"startup",
       {{"autoStart", "Auto Start"},
        {"startupDelay", "Startup Delay (s)"},
        {"sleepBehavior", "Sleep Behavior"},
        {"shutdownBehavior", "Shutdown Behavior"},
        {"windowCloseBehavior", "Window Close"},
        {"autoPauseEnabled", "Auto Pause"},
        {"autoPauseMinutes", "Auto Pause Minutes"},
        {"autoPauseAction", "Auto Pause Action"},
        {"autoPauseBatteryEnabled", "Battery Pause"},
        {"autoPauseBatteryLevel", "Battery Level (%)"},
        {"autoPauseBatteryAction", "Battery Pause Action"}}},
      {"ha",
       {{"haEnabled", "Enabled"},
        {"haRestartPolicy", "Restart Policy"},
        {"haMaxRestarts", "Max Restarts"},
        {"haRestartWindow", "Restart Window (min)"},
        {"haRestartDelay", "Restart Delay (s)"},
        {"haHeartbeat", "Heartbeat"},
        {"haHeartbeatSource", "Check Using"},
        {"haHeartbeatPort", "Heartbeat Port"},
        {"haHeartbeatInterval", "Check Every (s)"},
        {"haHeartbeatFailures", "Missed Checks"},
        {"haBootGrace", "Grace Period (s)"},
        {"haStatus.summary", "Status"},
        {"haStatus.heartbeatVia", "Answered By"}},
       true},
      {"security",
       {{"secClipboard", "Clipboard Sharing"},
        {"secCopyPasteFiles", "Copy/Paste Files"},
        {"secTimeSync", "Time Sync"},
        {"secAutoUpdateGuestTools", "Auto Update Guest Tools"},
        {"secSharePrinter", "Share Mac's Printer"},
        {"secShareBattery", "Share Battery %"},
        {"secShareNotifications", "Share Notifications"},
        {"secScreenshot", "Screenshot"},
        {"secScreenRecord", "Screen Record"},
        {"secStats", "Stats Log"},
        {"hasPassword", "Password Set"}}},
      {"schedule",
       {{"scheduleEnabled", "Schedule Enabled"},
        {"scheduleDays", "Days"},
        {"scheduleStart", "Start Time"},
        {"scheduleStop", "Stop Time"}}},
      {"auto-snapshot",
       {{"autoSnapshotsEnable", "Enabled"},
        {"autoSnapshotsPrefix", "Prefix"},
        {"autoSnapshotsType", "Type"},
        {"autoSnapshotsMax", "Max Snapshots"}}},
      {"rosetta",
       {{"rosetta.enable", "Rosetta Enabled"},
        {"rosetta.name", "Mount Name"},
        {"rosetta.caching", "Caching"}}},
      {"boot-disk", {{"bootDisk", "Boot Disk"}}},
      {"restore-image", {{"ipswPath", "Restore Image"}}},
      {"ssh",
       {{"sshUsername", "Username"},
        {"sshPort", "Port"},
        {"sshAuthType", "Auth Type"},
        {"sshHasPassword", "Password Stored"},
        {"sshHasPrivateKey", "Private Key Stored"}},
       true},
  };
  return table;
}

// Each row pairs a device-name row key with the id key that decides whether the name is shown.
const std::vector<DeviceFallback> &deviceFallbackTable() {
  static const std::vector<DeviceFallback> table = {
      {"cameraDeviceName", "cameraDeviceID", "Mac's preferred camera"},
      {"soundInputDeviceName", "soundInputDeviceID", "Mac's default"},
      {"soundOutputDeviceName", "soundOutputDeviceID", "Mac's default"},
  };
  return table;
}

// Exact, case-sensitive match, so "HDA" or an empty text comes back unchanged.
std::string soundCardName(const std::string &value) {
  if (value == "hda")
    return "HD Audio";
  if (value == "usb")
    return "USB Audio";
  return value;
}

namespace {

// The device-fallback text of `key`, when its device id is not set in `object`.
std::optional<std::string> deviceFallback(std::string_view key, const json::Value &object) {
  // A key with no table row falls through to nullopt, so the caller formats it normally. When the
  // id is a non-empty text the loop goes on and also ends in nullopt.
  for (const auto &row : deviceFallbackTable()) {
    if (row.rowKey != key)
      continue;
    const json::Value *id = json::member(object, row.idKey);
    // A missing id, a non-text id and an empty text all give the fallback. For example,
    // cameraDeviceID "" shows "Mac's preferred camera", while any non-empty id lets the record's
    // own name show.
    if (!id || !id->is_string() || id->get_ref<const std::string &>().empty())
      return std::string(row.fallback);
  }
  return std::nullopt;
}

} // namespace

// Splits at the first dot only: "haStatus.summary" formats "summary" inside the "haStatus" object,
// and "a.b.c" looks for "b.c" inside "a". A leading or trailing dot, or an outer member that is
// not an object, falls back to formatting the full key against the whole object.
std::string formatConfigValue(std::string_view key, const json::Value &object) {
  if (auto dot = key.find('.'); dot != std::string_view::npos && dot > 0 && dot + 1 < key.size()) {
    const json::Value *outer = json::member(object, key.substr(0, dot));
    if (outer && outer->is_object())
      return formatInfoValue(key.substr(dot + 1), *outer);
  }
  return formatInfoValue(key, object);
}

// A template target skips the VM-only sections ha and ssh. The names are joined with "|" in table
// order, giving "Section: general|cpu|display|…".
std::string sectionArgumentHelp(Target target) {
  std::string names;
  for (const auto &section : configSectionTable()) {
    if (section.vmOnly && target != Target::VM)
      continue;
    names += (names.empty() ? "" : "|") + std::string(section.name);
  }
  return "Section: " + names;
}

void printConfigSection(const http::Reply &reply, std::string_view format,
                        std::string_view section) {
  // An error answer without a text message is still an error here, never a section.
  std::optional<json::Value> body = singleObjectReply(reply, format);
  if (!body)
    return;
  // Only the member "result" equal to the text "error" counts; the message is the same fixed text
  // whatever else the body holds.
  if (const json::Value *result = json::member(*body, "result"); result && *result == "error") {
    printLine("❌ Unknown error");
    return;
  }
  const auto &table = configSectionTable();
  auto found = std::find_if(table.begin(), table.end(),
                            [&](const ConfigSection &s) { return s.name == section; });
  // The names are listed in alphabetical order, not table order. The message goes to standard
  // output and the function returns normally.
  if (found == table.end()) {
    std::vector<std::string_view> names;
    for (const auto &s : table)
      names.push_back(s.name);
    std::sort(names.begin(), names.end());
    std::string list;
    for (auto name : names)
      list += (list.empty() ? "" : ", ") + std::string(name);
    printLine("❌ Unknown section '" + std::string(section) + "'. Available: " + list);
    return;
  }
  std::vector<LabelRow> rows;
  for (const auto &row : found->rows) {
    std::string value;
    // The fallback is tried first, so a device name in the record is ignored while its id is
    // unset. The sound device is formatted before it is mapped, so a missing value stays "-".
    if (auto fallback = deviceFallback(row.key, *body))
      value = *fallback;
    else if (row.key == "soundDevice")
      value = soundCardName(formatConfigValue(row.key, *body));
    else
      value = formatConfigValue(row.key, *body);
    rows.push_back({std::string(row.label), std::move(value)});
  }
  printLabelRows(rows);
}

void showConfigSection(const std::string &url, const std::string &token, std::string_view section,
                       std::string_view format) {
  fetchAndPrintKeyed(url, token, section, format, printConfigSection);
}
