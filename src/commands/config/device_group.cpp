/*
 * Builds help configurations for device groups and gives two constructors for the pieces of a
 * device command: one for the section and one for the required option that names a device.
 */
#include "commands/config/device_group.hpp"

// For `Target::VM`, every twin adds its `vm` spec. For templates, only twins with a `forTemplate`
// value add a spec, and VM-only twins are dropped. Order is kept. For example, the eight disk
// twins give eight VM specs and seven template specs, because compact has no template twin.
std::vector<cli::CommandSpec> specsFor(const std::vector<CommandTwin> &twins, Target target) {
  std::vector<cli::CommandSpec> specs;
  for (const CommandTwin &t : twins)
    if (target == Target::VM)
      specs.push_back(t.vm);
    else if (t.forTemplate)
      specs.push_back(*t.forTemplate);
  return specs;
}

cli::CommandConfig deviceGroupConfiguration(const DeviceGroup &group, Target target) {
  const bool vm = target == Target::VM;
  cli::CommandConfig c = cli::groupConfig(group.word, vm ? group.abstract : group.templateAbstract,
                                          specsFor(group.commands, target));
  // The disk and network groups leave `templateExamples` empty, so their template help shows no
  // examples.
  c.examples = vm ? group.examples : group.templateExamples;
  return c;
}

// All arguments are taken by value and moved into the section, so callers can pass temporaries
// without an extra copy.
SettingsSection deviceCommand(std::string parent, std::string word, std::string path,
                              std::string abstract, std::string templateAbstract,
                              std::vector<Setting> settings, ListShow show) {
  SettingsSection s;
  s.parent = std::move(parent);
  s.word = std::move(word);
  s.path = std::move(path);
  s.abstract = std::move(abstract);
  s.templateAbstract = std::move(templateAbstract);
  s.settings = std::move(settings);
  s.show = std::move(show);
  return s;
}

Setting deviceOption(std::string option, std::string help) {
  // The option text is also used as the request key. It is copied here, before `option` is moved
  // into the call, so `key` never reads a moved-from string.
  std::string key = option;
  // Every device-naming option gets the placeholder "name" and is required, so a command that uses
  // it cannot run without naming a device.
  return textOption(std::move(option), std::move(key), std::move(help)).value("name").required();
}
