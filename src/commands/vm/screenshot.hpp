#pragma once
// `screenshot`: an image of a running VM's display, saved to a file.

#include <optional>
#include <string>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

struct Screenshot : cli::Command {
  RemoteOptions remote;
  std::string name;
  std::optional<std::string> output;
  std::string format = "png";
  double quality = 0.85;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void run() override;
};

// The shortest decimal text that reads back as `value`, whole values with
// ".0" (0.7 → "0.7", 1 → "1.0"), very large or small ones with an exponent
// ("1e-05", "1e+16").
std::string shortestDecimalText(double value);
