/*
 * Declares the functions that build each settings section and instantiates SettingsCommand once
 * per section and target, so the parser gets one command type for each. Each alias's
 * configuration() builds its CommandConfig once, from Section() and its Target. The VM family has
 * seventeen aliases and the template family fourteen. haSettings, provisioningSettings and
 * sshSettings have no TemplateConfig alias, so the template family has no ha, provisioning or ssh
 * command. A new section needs its declaration here and one alias per target it serves.
 */
#pragma once
// The settings commands of `config` and `template config`, one declaration table each.

#include "commands/config/settings.hpp"

// SettingsCommand takes each of these functions as a template argument of type const
// SettingsSection &(*)(). A section function must therefore take no parameters and return a const
// reference, which must stay valid for the life of the program.
const SettingsSection &generalSettings();
const SettingsSection &cpuSettings();
const SettingsSection &displaySettings();
const SettingsSection &soundSettings();
const SettingsSection &cameraSettings();
const SettingsSection &inputSettings();
const SettingsSection &startupSettings();
const SettingsSection &haSettings(); // VMs only
const SettingsSection &securitySettings();
const SettingsSection &provisioningSettings(); // VMs only
const SettingsSection &scheduleSettings();
const SettingsSection &autoSnapshotSettings();
const SettingsSection &rosettaSettings();
const SettingsSection &restoreImageSettings();
const SettingsSection &bootDiskSettings();
const SettingsSection &webhookSettings();
// Like haSettings and provisioningSettings, this section has only a ConfigSsh alias and no
// Template twin below.
const SettingsSection &sshSettings(); // VMs only

using ConfigGeneral = SettingsCommand<generalSettings, Target::VM>;
using ConfigCpu = SettingsCommand<cpuSettings, Target::VM>;
using ConfigDisplay = SettingsCommand<displaySettings, Target::VM>;
using ConfigSound = SettingsCommand<soundSettings, Target::VM>;
using ConfigCamera = SettingsCommand<cameraSettings, Target::VM>;
using ConfigInput = SettingsCommand<inputSettings, Target::VM>;
using ConfigStartup = SettingsCommand<startupSettings, Target::VM>;
using ConfigHA = SettingsCommand<haSettings, Target::VM>;
using ConfigSecurity = SettingsCommand<securitySettings, Target::VM>;
using ConfigProvisioning = SettingsCommand<provisioningSettings, Target::VM>;
using ConfigSchedule = SettingsCommand<scheduleSettings, Target::VM>;
using ConfigAutoSnapshot = SettingsCommand<autoSnapshotSettings, Target::VM>;
using ConfigRosetta = SettingsCommand<rosettaSettings, Target::VM>;
using ConfigRestoreImage = SettingsCommand<restoreImageSettings, Target::VM>;
using ConfigBootDisk = SettingsCommand<bootDiskSettings, Target::VM>;
using ConfigWebhook = SettingsCommand<webhookSettings, Target::VM>;
using ConfigSsh = SettingsCommand<sshSettings, Target::VM>;

using TemplateConfigGeneral = SettingsCommand<generalSettings, Target::Template>;
using TemplateConfigCpu = SettingsCommand<cpuSettings, Target::Template>;
using TemplateConfigDisplay = SettingsCommand<displaySettings, Target::Template>;
using TemplateConfigSound = SettingsCommand<soundSettings, Target::Template>;
using TemplateConfigCamera = SettingsCommand<cameraSettings, Target::Template>;
using TemplateConfigInput = SettingsCommand<inputSettings, Target::Template>;
using TemplateConfigStartup = SettingsCommand<startupSettings, Target::Template>;
using TemplateConfigSecurity = SettingsCommand<securitySettings, Target::Template>;
using TemplateConfigSchedule = SettingsCommand<scheduleSettings, Target::Template>;
using TemplateConfigAutoSnapshot = SettingsCommand<autoSnapshotSettings, Target::Template>;
using TemplateConfigRosetta = SettingsCommand<rosettaSettings, Target::Template>;
using TemplateConfigRestoreImage = SettingsCommand<restoreImageSettings, Target::Template>;
using TemplateConfigBootDisk = SettingsCommand<bootDiskSettings, Target::Template>;
using TemplateConfigWebhook = SettingsCommand<webhookSettings, Target::Template>;
