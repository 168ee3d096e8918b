#pragma once
// The settings commands of `config` and `template config`, one declaration table each.

#include "commands/config/settings.hpp"

const SettingsSection &generalSettings();
const SettingsSection &cpuSettings();
const SettingsSection &displaySettings();

using ConfigGeneral = SettingsCommand<generalSettings, Target::VM>;
using ConfigCpu = SettingsCommand<cpuSettings, Target::VM>;
using ConfigDisplay = SettingsCommand<displaySettings, Target::VM>;

using TemplateConfigGeneral = SettingsCommand<generalSettings, Target::Template>;
using TemplateConfigCpu = SettingsCommand<cpuSettings, Target::Template>;
using TemplateConfigDisplay = SettingsCommand<displaySettings, Target::Template>;
