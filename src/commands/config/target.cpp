/*
 * Maps each Target to its fixed texts and paths, and resolves a command's connection. Only the
 * Template target adds the templates permission check.
 */
#include "commands/config/target.hpp"

#include "client/net/token_scope.hpp"

const TargetTraits &traits(Target target) {
  static const TargetTraits vm{"name", "VM name", "/vm/full-config", {"config"}};
  static const TargetTraits tmpl{
      "template", "Template name", "/vm/template/full-config", {"template", "config"}};
  return target == Target::VM ? vm : tmpl;
}

ResolvedConfig resolveTarget(Target target, const RemoteOptions &remote) {
  ResolvedConfig config = resolveConnection(remote);
  if (target == Target::Template)
    requireExtendedPermission("templates", config);
  return config;
}
