#pragma once
// Command groups declared once for both targets. A `CommandTwin` pairs a VM command with its
// template twin (or none: a VM-only command); the listing of a group for one target is the
// twins' specs for that target, in order. The `config` and `template config` groups are one
// registry of twins, and so is every device group (`config disk`, `template config disk`, …).

#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cli/command.hpp"
#include "commands/config/settings.hpp"
#include "commands/config/target.hpp"

struct CommandTwin {
  cli::CommandSpec vm;
  std::optional<cli::CommandSpec> forTemplate; // none: the command exists for VMs only
};

// The VM command `VM` and its template twin `Template` (void: none).
template <class VM, class Template = void> CommandTwin twin() {
  if constexpr (std::is_void_v<Template>)
    return {cli::spec<VM>(), std::nullopt};
  else
    return {cli::spec<VM>(), cli::spec<Template>()};
}

// The commands of `twins` that exist for `target`, in order.
std::vector<cli::CommandSpec> specsFor(const std::vector<CommandTwin> &twins, Target target);

// A group of device commands (`disk`, `network`, …) with its texts for both targets.
struct DeviceGroup {
  std::string word;
  std::string abstract, templateAbstract;
  std::vector<std::string> examples, templateExamples; // without the program name
  std::vector<CommandTwin> commands;
};

cli::CommandConfig deviceGroupConfiguration(const DeviceGroup &group, Target target);

template <const DeviceGroup &(*Group)(), Target T> struct DeviceGroupCommand : cli::Command {
  static const cli::CommandConfig &configuration() {
    static const cli::CommandConfig config = deviceGroupConfiguration(Group(), T);
    return config;
  }
};

// A command `parent word` sending its rows to `path` (a list when `show` is given).
SettingsSection deviceCommand(std::string parent, std::string word, std::string path,
                              std::string abstract, std::string templateAbstract,
                              std::vector<Setting> settings = {}, ListShow show = {});

// The required option naming one device by its UUID or name ("--disk <name>"), sent under
// the key of the same name.
Setting deviceOption(std::string option, std::string help);
