#pragma once
// `resources`: one live guest CPU and memory sample, checked before it is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "cli/command.hpp"
#include "client/net/connection.hpp"

// The server's sample, decoded from the same object that carries "result".
struct GuestResources {
  struct Sample {
    std::uint64_t sequence = 0;
    std::optional<double> cpuPercent;
    std::int64_t cpuCount = 0;
    std::uint64_t memoryTotalBytes = 0;
    std::uint64_t memoryUsedBytes = 0;
    std::optional<std::uint64_t> memoryAvailableBytes;
    std::optional<std::uint64_t> swapTotalBytes;
    std::optional<std::uint64_t> swapUsedBytes;
  };
  std::string name;
  std::string sampledAt;
  Sample sample;
};

// The record, or why it does not decode (a required key missing or null, a
// value of another type, a number that does not fit its field).
std::variant<GuestResources, std::string> decodeGuestResources(const nlohmann::json &object);

// "Unavailable", "512 B", or one decimal in KiB, MiB, GiB or TiB.
std::string formatMemorySize(std::optional<std::uint64_t> bytes);

struct Resources : cli::Command {
  RemoteOptions remote;
  OutputOptions output;
  std::string name;

  static const cli::CommandConfig &configuration();
  void declare(cli::Options &o) override;
  void validate() override;
  void run() override;
};

// Ends the command: text output throws the validation error "Resources
// unavailable: " + message (status 64); JSON output prints
// {"message":…,"result":"error"} and ends with status 1.
[[noreturn]] void reportResourcesFailure(const std::string &message, const Resources &command);
