#include "commands/server/groups.hpp"

#include "commands/server/images.hpp"

const cli::CommandConfig &Images::configuration() {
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
  static const cli::CommandConfig c = cli::groupConfig("network", "Manage networks.");
  return c;
}

const cli::CommandConfig &ServerSettings::configuration() {
  static const cli::CommandConfig c =
      cli::groupConfig("server-settings", "Read or update shared Dir Ododid settings.");
  return c;
}

const cli::CommandConfig &Token::configuration() {
  static const cli::CommandConfig c = cli::groupConfig("token", "Manage scoped API tokens.");
  return c;
}
