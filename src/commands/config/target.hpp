#pragma once
// Whose configuration a command reads or changes: a VM (`zemk config …`) or a template
// (`zemk template config …`). Both families are one set of commands; the target decides the
// first query item, the positional argument's help, the full-configuration path and whether
// the token's templates permission is checked.

#include <string>
#include <string_view>

#include "cli/parser.hpp"
#include "client/net/connection.hpp"

enum class Target { VM, Template };

struct TargetTraits {
  std::string_view key;            // first query item: "name" or "template"
  std::string_view nameHelp;       // help of the positional `<name>`
  std::string_view fullConfigPath; // GET answering the whole settings record
  cli::Path groupPath;             // where the target's configuration commands live
};

const TargetTraits &traits(Target target);

// The connection for a command on `target`: `resolveConnection` (which refuses local mode)
// and, for templates, the token's templates permission. Failures end the process (status 1).
ResolvedConfig resolveTarget(Target target, const RemoteOptions &remote);
