/*
 * Declares the `create` options and sends one "/vm/quick-create" request. `run` validates the
 * values locally first, so bad input fails without contacting the server. The boolean flags are
 * added to the query only when they are set.
 */
#include "commands/vm/create.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "cli/options.hpp"
#include "client/text/text.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Create::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "create", "Create a new VM (use 'zemk images' to list available boot images).",
      {"create ubuntu-dev --os linux --image ubuntu --cpu 4 --memory 8192 --disk 64",
       "create sequoia --os macos --image sequoia --cpu 4 --memory 8192 --disk 100"});
  return c;
}

void Create::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.option(os, "os", "Operating system: linux, macos, or windows", "linux|macos|windows")
      .required();
  o.option(cpu, "cpu", "Number of CPU cores", "cores").required();
  o.option(memory, "memory", "Memory size in MB", "MB").required();
  o.option(disk, "disk", "Disk size in GB", "GB").required();
  // The value is passed through unchanged, so whether it is an alias, a name or a filename is left
  // to the server.
  o.option(image, "image",
           "Boot image alias, name, or filename (e.g. ubuntu, sequoia, \"Ubuntu 26.04 LTS\", "
           "Ubuntu_26.04_arm64.iso). Run 'zemk images browse' to see all available aliases.",
           "image")
      .required();
  o.flag(dfuRestore, "dfu-restore",
         "Use DFU restore for macOS installation (only enable if standard installation fails).");
  o.flag(headless, "headless", "Run the VM without a display window.");
  o.flag(unattended, "unattended",
         "Windows: install Windows and Guest Tools without questions, with a local account "
         "named after the Mac's (no password). For another account, use 'zemk config "
         "provisioning' before the first start.");
}

void Create::run() {
  // Besides the three names shown in the error, "mac" and "win" are also accepted.
  static constexpr std::array<std::string_view, 5> kSystems = {"linux", "macos", "mac", "windows",
                                                               "win"};
  // Only the check uses the lower-cased copy; the query sends `os` as typed, so "MacOS" passes the
  // check and is sent as "MacOS".
  const std::string system = text::toLower(os);
  if (std::find(kSystems.begin(), kSystems.end(), system) == kSystems.end())
    throw cli::ValidationError("--os must be 'linux', 'macos', or 'windows'.");
  if (cpu <= 0)
    throw cli::ValidationError("--cpu must be greater than 0.");
  // For example, 255 is rejected and 256 is accepted; there is no upper bound.
  if (memory < 256)
    throw cli::ValidationError("--memory must be at least 256 MB.");
  if (disk <= 0)
    throw cli::ValidationError("--disk must be greater than 0.");
  // A required option can still be given an empty string, such as `--image ""`, which this check
  // rejects.
  if (image.empty())
    throw cli::ValidationError("--image must not be empty.");

  url::Query query = {{"name", name},
                      {"os", os},
                      {"cpu", std::to_string(cpu)},
                      {"memory", std::to_string(memory)},
                      {"disk", std::to_string(disk)},
                      {"image", image}};
  // Unset flags are left out of the query entirely rather than sent as "false".
  for (auto [on, key] :
       {std::pair{dfuRestore, "dfuRestore"}, {headless, "headless"}, {unattended, "unattended"}})
    if (on)
      query.push_back({key, "true"});
  sendVMAction(remote, "/vm/quick-create", query);
}
