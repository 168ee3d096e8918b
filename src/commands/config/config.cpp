#include "commands/config/config.hpp"

#include "client/net/performers.hpp"
#include "commands/config/section_view.hpp"
#include "commands/config/settings_commands.hpp"

const cli::CommandConfig &Config::configuration() {
  static const cli::CommandConfig c = [] {
    cli::CommandConfig c = cli::groupConfig("config", "Configure VM settings.",
                                            {
                                                cli::spec<ConfigInfo>(),
                                                cli::spec<ConfigGeneral>(),
                                                cli::spec<ConfigCpu>(),
                                                cli::spec<ConfigDisplay>(),
                                                cli::spec<ConfigSound>(),
                                                cli::spec<ConfigCamera>(),
                                                cli::spec<ConfigInput>(),
                                                cli::spec<ConfigStartup>(),
                                                cli::spec<ConfigHA>(),
                                                cli::spec<ConfigSecurity>(),
                                                cli::spec<ConfigProvisioning>(),
                                                cli::spec<ConfigSchedule>(),
                                                cli::spec<ConfigAutoSnapshot>(),
                                                cli::spec<ConfigRosetta>(),
                                                cli::spec<ConfigRestoreImage>(),
                                                cli::spec<ConfigBootDisk>(),
                                                cli::spec<ConfigWebhook>(),
                                                cli::spec<ConfigSsh>(),
                                            });
    c.examples = {"config info startup ubuntu", "config cpu ubuntu --cpu 4 --memory 8192"};
    return c;
  }();
  return c;
}

const cli::CommandConfig &TemplateConfig::configuration() {
  static const cli::CommandConfig c = cli::groupConfig("config", "Configure template settings.",
                                                       {
                                                           cli::spec<TemplateConfigInfo>(),
                                                           cli::spec<TemplateConfigGeneral>(),
                                                           cli::spec<TemplateConfigCpu>(),
                                                           cli::spec<TemplateConfigDisplay>(),
                                                       });
  return c;
}

template <Target T> const cli::CommandConfig &ConfigInfoCommand<T>::configuration() {
  static const cli::CommandConfig c = [] {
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
  ResolvedConfig config = resolveTarget(T, remote);
  std::string url =
      apiURLOrThrow(config, traits(T).fullConfigPath, {{std::string(traits(T).key), name}});
  showConfigSection(url, config.token, section, output.format);
}

template struct ConfigInfoCommand<Target::VM>;
template struct ConfigInfoCommand<Target::Template>;

void runDeviceRemoval(Target target, const RemoteOptions &remote, const std::string &name,
                      std::string_view key, const std::string &device, std::string_view path) {
  ResolvedConfig config = resolveTarget(target, remote);
  std::string url = apiURLOrThrow(
      config, path, {{std::string(traits(target).key), name}, {std::string(key), device}});
  sendActionRequest(url, config.token);
}
