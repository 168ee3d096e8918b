/*
 * Builds the group configurations of images, network, server-settings and token, each once on
 * first use. images takes its subcommand list from imagesSubcommands and passes "list" to
 * groupConfig after it. network and token list their subcommand specs here and add examples.
 */
#include "commands/server/groups.hpp"

#include "commands/server/images.hpp"
#include "commands/server/network.hpp"
#include "commands/server/server_settings.hpp"
#include "commands/server/token.hpp"

const cli::CommandConfig &Images::configuration() {
  // A lambda is needed here so that examples can be set before the static is fixed. Later calls
  // return the same object.
  static const cli::CommandConfig c = [] {
    cli::CommandConfig c =
        cli::groupConfig("images", "Manage ISO and IPSW images in the Halvora directory.",
                         imagesSubcommands(), "list");
    c.examples = {"images browse", "images get ubuntu"};
    return c;
  }();
  return c;
}

const cli::CommandConfig &Network::configuration() {
  static const cli::CommandConfig c = [] {
    cli::CommandConfig g = cli::groupConfig(
        "network", "Manage networks.",
        {cli::spec<NetworkList>(), cli::spec<NetworkInfo>(), cli::spec<NetworkSources>(),
         cli::spec<NetworkAdd>(), cli::spec<NetworkUpdate>(), cli::spec<NetworkDelete>()});
    g.examples = {"network list", "network add lab --type Shared"};
    return g;
  }();
  return c;
}

const cli::CommandConfig &ServerSettings::configuration() {
  // Direct initialization works here because this group sets no examples.
  static const cli::CommandConfig c =
      cli::groupConfig("server-settings", "Read or update shared Dir Ododid settings.",
                       {cli::spec<ServerSettingsList>(), cli::spec<ServerSettingsSet>()});
  return c;
}

const cli::CommandConfig &Token::configuration() {
  static const cli::CommandConfig c = [] {
    cli::CommandConfig g = cli::groupConfig("token", "Manage scoped API tokens.",
                                            {cli::spec<TokenList>(), cli::spec<TokenCreate>(),
                                             cli::spec<TokenUpdate>(), cli::spec<TokenRotate>(),
                                             cli::spec<TokenRevoke>(), cli::spec<TokenDisable>(),
                                             cli::spec<TokenEnable>()});
    g.examples = {"token list", "token create --label \"CI runner\" --vms build1"};
    return g;
  }();
  return c;
}
