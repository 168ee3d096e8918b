#pragma once
// `info`, `ip` and `stats`: what the server knows about one VM.

#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "commands/vm/views.hpp"

using Info = ViewCommand<View::Info>;
using Stats = ViewCommand<View::Stats>;

// The VM's addresses only, asked with a short timeout.
struct Ip : cli::Command {
  RemoteOptions remote;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The answer of `ip`, judged by its body alone: the addresses one per line,
// or a verdict ("VM is not running", "No IP address found …"), the server's
// error, or "❌ Failed to connect" when there is no JSON object to read.
void printIPAddresses(const http::Reply &reply);
