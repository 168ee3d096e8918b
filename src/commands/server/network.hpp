#pragma once
// `network`: the host networks the server keeps on the Mac (list, info,
// sources, add, update, delete). Every command needs a token allowed the
// networks commands; values go to the server as typed, and the server judges
// them.

#include <cstdint>
#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct NetworkList : cli::Command {
  RemoteOptions remote;
  OutputOptions output;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct NetworkInfo : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct NetworkSources : cli::Command {
  RemoteOptions remote;
  OutputOptions output;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct NetworkAdd : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::string type = "Shared";
  std::optional<std::string> subnet;
  std::string mask = "255.255.255.0";
  int64_t mtu = 1500;
  std::optional<std::string> interface;
  bool ipv6 = false;
  std::optional<std::string> ipv6Prefix;
  bool disabled = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct NetworkUpdate : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::optional<std::string> newName;
  std::optional<std::string> type;
  std::optional<std::string> subnet;
  std::optional<std::string> mask;
  std::optional<int64_t> mtu;
  std::optional<std::string> interface;
  bool ipv6 = false;
  bool noIpv6 = false;
  std::optional<std::string> ipv6Prefix;
  bool enable = false;
  bool disable = false;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

struct NetworkDelete : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};
