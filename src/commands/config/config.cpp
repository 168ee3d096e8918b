/*
 * Builds the `config` and `template config` listings from one ordered list of command twins and
 * implements `config info` for both targets. Each listing passes that list through `specsFor` with
 * its own target, so a twin without a template command appears only under `config`.
 * `ConfigInfoCommand` declares the remote and output options plus the section and name arguments.
 * On run it resolves the target, builds the target's full-config URL with the name under the
 * target's key, and passes the answer's section to `showConfigSection`.
 */
#include "commands/config/config.hpp"

#include "client/net/performers.hpp"
#include "commands/config/device_commands.hpp"
#include "commands/config/section_view.hpp"
#include "commands/config/settings_commands.hpp"

namespace {

// The subcommands of `config` and `template config`, in their order; a twin without a
// template command is VM-only.
const std::vector<CommandTwin> &configCommands() {
  static const std::vector<CommandTwin> twins = {
      twin<ConfigInfo, TemplateConfigInfo>(),
      twin<ConfigGeneral, TemplateConfigGeneral>(),
      twin<ConfigCpu, TemplateConfigCpu>(),
      twin<ConfigDisplay, TemplateConfigDisplay>(),
      twin<ConfigSound, TemplateConfigSound>(),
      twin<ConfigCamera, TemplateConfigCamera>(),
      twin<ConfigInput, TemplateConfigInput>(),
      twin<ConfigStartup, TemplateConfigStartup>(),
      twin<ConfigHA>(),
      twin<ConfigSecurity, TemplateConfigSecurity>(),
      twin<ConfigProvisioning>(),
      twin<ConfigSchedule, TemplateConfigSchedule>(),
      twin<ConfigAutoSnapshot, TemplateConfigAutoSnapshot>(),
      twin<ConfigRosetta, TemplateConfigRosetta>(),
      twin<ConfigRestoreImage, TemplateConfigRestoreImage>(),
      twin<ConfigBootDisk, TemplateConfigBootDisk>(),
      twin<ConfigWebhook, TemplateConfigWebhook>(),
      twin<ConfigSsh>(),
      twin<ConfigDisk, TemplateConfigDisk>(),
      twin<ConfigNetwork, TemplateConfigNetwork>(),
      twin<ConfigCd, TemplateConfigCd>(),
      twin<ConfigSerial, TemplateConfigSerial>(),
      twin<ConfigNbd, TemplateConfigNbd>(),
      twin<ConfigUsb, TemplateConfigUsb>(),
  };
  return twins;
}

} // namespace

const cli::CommandConfig &Config::configuration() {
  // The configuration is built once; its examples are attached after `groupConfig` returns.
  static const cli::CommandConfig c = [] {
    cli::CommandConfig c = cli::groupConfig("config", "Configure VM settings.",
                                            specsFor(configCommands(), Target::VM));
    c.examples = {"config info startup ubuntu", "config cpu ubuntu --cpu 4 --memory 8192"};
    return c;
  }();
  return c;
}

const cli::CommandConfig &TemplateConfig::configuration() {
  static const cli::CommandConfig c = cli::groupConfig(
      "config", "Configure template settings.", specsFor(configCommands(), Target::Template));
  return c;
}

template <Target T> const cli::CommandConfig &ConfigInfoCommand<T>::configuration() {
  static const cli::CommandConfig c = [] {
    // The prefix keeps the examples right for each target: Template gives "template config info
    // general ubuntu".
    std::string prefix = T == Target::VM ? "config info " : "template config info ";
    return cli::commandConfig("info", "Show current config values for a section (read-only).",
                              {prefix + "general ubuntu", prefix + "startup ubuntu --format json"});
  }();
  return c;
}

template <Target T> void ConfigInfoCommand<T>::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
  o.argument(section, "section", sectionArgumentHelp(T));
  o.argument(name, "name", std::string(traits(T).nameHelp));
}

template <Target T> void ConfigInfoCommand<T>::run() {
  // The target decides both how the connection is resolved and which path and query key are used.
  ResolvedConfig config = resolveTarget(T, remote);
  std::string url =
      apiURLOrThrow(config, traits(T).fullConfigPath, {{std::string(traits(T).key), name}});
  showConfigSection(url, config.token, section, output.format);
}

// The member templates are defined in this file, so these explicit instantiations are what give
// `ConfigInfo` and `TemplateConfigInfo` their definitions at link time.
template struct ConfigInfoCommand<Target::VM>;
template struct ConfigInfoCommand<Target::Template>;
