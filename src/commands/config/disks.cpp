// `config disk` and `template config disk`: list, add, remove, change, resize and the
// background operations on one disk. Compaction exists for VMs only.

#include "client/output/list_tables.hpp"
#include "commands/config/device_commands.hpp"

namespace {

// `add` and `update` share these three helpers, so both spell the option, the key and the
// placeholder of allowed values the same way, while each passes its own help text.
Setting interfaceOption(std::string help) {
  return textOption("interface", "interface", std::move(help)).value("VirtIo|NVME|SATA");
}
Setting cacheOption(std::string help) {
  return textOption("cache", "cacheMode", std::move(help)).value("Auto|Cached|Uncached");
}
Setting syncOption(std::string help) {
  return textOption("sync", "syncMode", std::move(help)).value("Full|FSync|None");
}

// A background operation (or resize) on one disk: an unbuildable URL ends with status 1.
SettingsSection diskOperation(std::string word, std::string abstract, std::string templateAbstract,
                              std::vector<Setting> extra = {}) {
  // The `--disk` option always comes first, followed by any extra options. Resize, for example,
  // ends up with `--disk` then `--size`.
  std::vector<Setting> settings{deviceOption("disk", "Disk UUID or name")};
  settings.insert(settings.end(), extra.begin(), extra.end());
  // The path is built from the command word before `word` is moved below. For example, "compact"
  // gives "/vm/disk/compact".
  std::string path = "/vm/disk/" + word;
  SettingsSection s = deviceCommand("disk", std::move(word), std::move(path), std::move(abstract),
                                    std::move(templateAbstract), std::move(settings));
  // Among the disk commands here, only the sections built by `diskOperation` set this failure
  // mode; list, add, remove and update keep the default.
  s.urlFailure = URLFailure::PrintAndExit;
  return s;
}

} // namespace

const DeviceGroup &diskDevices() {
  // This is aggregate initialization in field order: word, abstract, template abstract, examples,
  // template examples (left empty) and the twins. The order of the twins is the order of the
  // listings.
  static const DeviceGroup group{
      "disk",
      "Manage VM disks.",
      "Manage template disks.",
      {"config disk list ubuntu", "config disk add ubuntu --size 64"},
      {},
      {twin<ConfigDiskList, TemplateConfigDiskList>(), twin<ConfigDiskAdd, TemplateConfigDiskAdd>(),
       twin<ConfigDiskRemove, TemplateConfigDiskRemove>(),
       twin<ConfigDiskUpdate, TemplateConfigDiskUpdate>(),
       twin<ConfigDiskResize, TemplateConfigDiskResize>(),
       twin<ConfigDiskConvert, TemplateConfigDiskConvert>(), twin<ConfigDiskCompact>(),
       twin<ConfigDiskRelocateRecovery, TemplateConfigDiskRelocateRecovery>()}};
  return group;
}

const SettingsSection &diskList() {
  static const SettingsSection section = [] {
    SettingsSection s =
        deviceCommand("disk", "list", "/vm/disk/list", "List disks for a VM.",
                      "List disks for a template.", {}, tableList("disks", printDiskTable));
    s.examples = {"config disk list ubuntu"};
    return s;
  }();
  return section;
}

const SettingsSection &diskAdd() {
  static const SettingsSection section = [] {
    // There is no device option here because the disk is new, and `--size` is required.
    // `--read-only` is a flag, so `add` can only turn it on.
    SettingsSection s = deviceCommand(
        "disk", "add", "/vm/disk/add", "Add a new disk to a VM.", "Add a disk to a template.",
        {integerOption("size", "size", "Disk size in GB (required)").value("GB").required(),
         interfaceOption("Disk interface: VirtIo, NVME or SATA (Windows only); default NVME on "
                         "Windows, else VirtIo")
             .forTemplate("Interface: VirtIo, NVME or SATA (Windows only); default NVME on "
                          "Windows, else VirtIo"),
         textOption("type", "type", "Disk type: Dynamic or Fixed (default: Dynamic)")
             .value("Dynamic|Fixed")
             .forTemplate("Type: Dynamic or Fixed (default: Dynamic)"),
         cacheOption("Cache mode: Auto, Cached, or Uncached (default: Auto; not Windows)")
             .forTemplate("Cache mode: Auto, Cached, or Uncached (not Windows)"),
         syncOption("Sync mode: Full, FSync, or None (default: Full; not Windows)")
             .forTemplate("Sync mode: Full, FSync, or None (not Windows)"),
         flagOption("read-only", "readOnly", "Mount disk as read-only")
             .forTemplate("Mount as read-only"),
         boolTextOption("shrink-on-trim", "reclaimSpace",
                        "Shrink Image on Trim: Windows, Dynamic disks (default: true)")});
    s.examples = {"config disk add ubuntu --size 64",
                  "config disk add win11 --size 128 --interface SATA --type Dynamic"};
    return s;
  }();
  return section;
}

const SettingsSection &diskRemove() {
  static const SettingsSection section = [] {
    SettingsSection s = deviceCommand("disk", "remove", "/vm/disk/remove",
                                      "Remove a disk from a VM.", "Remove a disk from a template.",
                                      {deviceOption("disk", "Disk UUID or name to remove")});
    s.examples = {"config disk remove ubuntu --disk \"Disk 2\""};
    return s;
  }();
  return section;
}

const SettingsSection &diskUpdate() {
  static const SettingsSection section = [] {
    // Unlike `add`, `read-only` here takes true or false, so an existing disk can be made writable
    // again. This command has no size option; that is handled by `resize`.
    SettingsSection s =
        deviceCommand("disk", "update", "/vm/disk/update",
                      "Update disk settings (use 'resize' to change disk size).",
                      "Update disk settings on a template.",
                      {deviceOption("disk", "Disk UUID or name to update"),
                       interfaceOption("Disk interface: VirtIo, NVME or SATA (Windows only)")
                           .forTemplate("Interface: VirtIo, NVME or SATA (Windows only)"),
                       cacheOption("Cache mode: Auto, Cached, or Uncached (not Windows)"),
                       syncOption("Sync mode: Full, FSync, or None (not Windows)"),
                       boolTextOption("read-only", "readOnly", "Read-only mount"),
                       boolTextOption("shrink-on-trim", "reclaimSpace",
                                      "Shrink Image on Trim: Windows, Dynamic disks")});
    s.examples = {"config disk update ubuntu --disk \"Disk 2\" --read-only true"};
    return s;
  }();
  return section;
}

const SettingsSection &diskResize() {
  static const SettingsSection section = [] {
    SettingsSection s =
        diskOperation("resize", "Resize a VM disk.", "Resize a template disk.",
                      {integerOption("size", "size", "New size in GB").value("size").required()});
    s.examples = {"config disk resize ubuntu --disk \"Disk 1\" --size 128"};
    return s;
  }();
  return section;
}

const SettingsSection &diskConvert() {
  static const SettingsSection section = [] {
    SettingsSection s =
        diskOperation("convert", "Convert a VM disk between Fixed and Dynamic (macOS 26 or later).",
                      "Convert a template disk between Fixed and Dynamic (macOS 26 or later).");
    // The VM text names the preconditions (stopped, no checkpoints or linked clones); the template
    // text describes only the background run.
    s.discussion = "Runs in the background; 'config disk list' shows the new type when it is "
                   "done. The VM must be stopped and have no checkpoints or linked clones.";
    s.templateDiscussion =
        "Runs in the background; 'template config disk list' shows the new type when it is done.";
    s.examples = {"config disk convert ubuntu --disk \"Disk 1\""};
    return s;
  }();
  return section;
}

const SettingsSection &diskCompact() {
  static const SettingsSection section = [] {
    // The empty template abstract matches the VM-only twin in `diskDevices`.
    SettingsSection s = diskOperation("compact", "Compact a dynamic disk of a Windows VM.", "");
    s.discussion = "Frees the space Windows no longer uses on the NTFS, FAT32 and exFAT volumes "
                   "of the disk, and shrinks the disk file. Runs in the background; 'config disk "
                   "list' shows the outcome. The VM must be shut down fully (not hibernated).";
    s.examples = {"config disk compact win11 --disk \"Disk 1\""};
    return s;
  }();
  return section;
}

const SettingsSection &diskRelocateRecovery() {
  // No examples or discussion are added, so the section is initialized straight from the helper
  // without a lambda.
  static const SettingsSection section =
      diskOperation("relocate-recovery", "Relocate macOS recovery partition (fixed disks only).",
                    "Relocate macOS recovery partition on a template disk.");
  return section;
}
