// What a VM boots and runs with, and whom it notifies: Rosetta, the restore image, the boot
// device and the webhook URLs.

#include "cli/command.hpp"
#include "client/change_helpers.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

// The list is edited on the client: read, changed, written back whole.
void sendWebhooks(const SettingsRun &run) {
  // The values are read straight from the typed options. No row of this section has a key, so
  // run.changes carries nothing of use.
  const SettingValues &v = run.values;
  // traits(run.target).key makes the first query item "name" for a VM or "template" for a
  // template. add and remove pass as optional text, empty when not typed. clear and list pass only
  // whether their flags were set.
  editWebhookURLs(traits(run.target).key, run.name, run.config, v.text("add"), v.text("remove"),
                  v.given("clear"), v.given("list"));
}

} // namespace

const SettingsSection &rosettaSettings() {
  // The immediately invoked lambda runs once, on the first call. C++11 makes that static
  // initialization thread-safe, and the returned reference then stays valid until exit.
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "rosetta";
    s.abstract = "Edit Rosetta x86_64 translation settings (Linux VMs only).";
    s.templateAbstract = "Edit Rosetta settings for a template.";
    s.examples = {"config rosetta ubuntu --enabled true --caching true"};
    s.templateExamples = {"template config rosetta \"Ubuntu base\" --enabled true --caching true"};
    // The change list follows row order, not the order the options were typed. For example,
    // --caching true --enabled true sends rosettaEnable=true and then rosettaCaching=true.
    // mount-name travels as typed.
    s.settings = {
        boolTextOption("enabled", "rosettaEnable", "Enable Rosetta"),
        textOption("mount-name", "rosettaName", "Rosetta mount point name").value("tag"),
        boolTextOption("caching", "rosettaCaching", "Enable Rosetta caching"),
    };
    return s;
  }();
  return section;
}

const SettingsSection &restoreImageSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "restore-image";
    s.abstract = "Set the macOS IPSW restore image.";
    s.templateAbstract = "Set restore image for a template.";
    s.examples = {"config restore-image sequoia --image sequoia"};
    s.templateExamples = {"template config restore-image \"Sequoia base\" --image sequoia"};
    // image is required by the parser only for the template command. The VM command leans on the
    // check below instead. When dfu-restore is set it sends dfuRestore=true, the default
    // flagValue.
    s.settings = {
        textOption("image", "restoreImage", "Image alias, name or filename")
            .value("image")
            .required(Target::Template),
        // Only switches DFU restore on: nothing here sends "false".
        flagOption("dfu-restore", "dfuRestore",
                   "Enable DFU restore for macOS installation (only enable if standard "
                   "installation fails).")
            .vmOnly(),
    };
    // The check runs after the connection is resolved and only for the VM target. For example,
    // `config restore-image sequoia` with neither option fails here with a ValidationError.
    s.checks = {{SettingsCheck::Stage::AfterConnection, Target::VM, [](const SettingValues &v) {
                   if (!v.given("image") && !v.given("dfu-restore"))
                     throw cli::ValidationError(
                         "Specify at least one option: --image or --dfu-restore.");
                 }}};
    return s;
  }();
  return section;
}

const SettingsSection &bootDiskSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "boot-disk";
    s.abstract = "Set the boot device.";
    s.templateAbstract = "Set boot device for a template.";
    s.examples = {"config boot-disk ubuntu --device Auto",
                  "config boot-disk sequoia --device Recovery"};
    s.templateExamples = {"template config boot-disk \"Ubuntu base\" --device Auto",
                          "template config boot-disk \"Sequoia base\" --device Recovery"};
    // required() with no target makes device mandatory for both the VM and template commands. Its
    // text goes out unchanged as bootDisk.
    s.settings = {
        textOption("device", "bootDisk",
                   "Disk, CD/DVD, or network block device name; \"Auto\"; or \"Recovery\" (macOS "
                   "only)")
            .value("device")
            .required(),
    };
    return s;
  }();
  return section;
}

const SettingsSection &webhookSettings() {
  static const SettingsSection section = [] {
    SettingsSection s;
    s.word = "webhook";
    s.abstract = "Manage VM webhook notification URLs.";
    s.templateAbstract = "Manage template webhook notification URLs.";
    s.examples = {"config webhook ubuntu --add https://hooks.example.com/halvora",
                  "config webhook ubuntu --remove https://hooks.example.com/halvora"};
    s.templateExamples = {
        "template config webhook \"Ubuntu base\" --add https://hooks.example.com/halvora",
        "template config webhook \"Ubuntu base\" --remove https://hooks.example.com/halvora"};
    // No row sends a key of its own: the options steer the read-modify-write.
    s.settings = {
        textOption("add", "", "Add a webhook URL").value("url"),
        textOption("remove", "", "Remove a webhook URL").value("url"),
        flagOption("clear", "", "Remove all webhook URLs"),
        flagOption("list", "", "List current webhook URLs"),
    };
    // sendWebhooks replaces the default patchVM. It still runs after the connection has been
    // resolved and the checks have run.
    s.send = sendWebhooks;
    return s;
  }();
  return section;
}
