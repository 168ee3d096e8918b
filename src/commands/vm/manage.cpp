/*
 * Implements `delete`, `clone`, `rename` and `status`, plus the name splitting that `status` uses.
 * Delete goes through runVMAction, while clone and rename share CloneOrRename, which declares both
 * names and sends them to their own path. Status splits its argument with splitVMNames to choose
 * between a single-VM state view and a bulk action.
 */
#include "commands/vm/manage.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/text/text.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Delete::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("delete", "Delete a VM.", {"delete old-ubuntu"});
  return c;
}

void Delete::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
}

void Delete::run() { runVMAction("delete", name, resolveConnection(remote)); }

void CloneOrRename::declareNames(cli::Options &o, const char *nameHelp) {
  remote.declare(o);
  o.argument(name, "name", nameHelp);
  o.argument(newname, "newname", "New VM name");
}

void CloneOrRename::sendCloneOrRename(std::string_view path) const {
  // Both commands send the names untrimmed, as typed.
  sendVMAction(remote, path, {{"name", name}, {"newname", newname}});
}

const cli::CommandConfig &Clone::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "clone", "Clone a VM.", {"clone ubuntu ubuntu-test", "clone win11 \"win11 backup\""});
  return c;
}

const cli::CommandConfig &Rename::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("rename", "Rename a VM.", {"rename ubuntu ubuntu-dev"});
  return c;
}

const cli::CommandConfig &Status::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "status", "Get VM status. Use comma-separated names to check multiple VMs.",
      {"status ubuntu", "status ubuntu,win11"});
  return c;
}

void Status::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name(s), comma-separated (e.g. VM1,VM2)");
}

void Status::run() {
  ResolvedConfig config = resolveConnection(remote);
  std::vector<std::string> names = splitVMNames(name);
  // Zero names count as a bulk request too; "," or an empty argument yields no names, and the raw
  // string is passed on. "ubuntu, win11" gives two names and is sent as typed.
  if (names.size() != 1) {
    runVMAction("status", name, config);
    return;
  }
  // A single name is sent trimmed, so " ubuntu " asks for "ubuntu".
  showVMState(apiURLOrThrow(config, "/vm/status", {{"name", names.front()}}), config.token);
}

std::vector<std::string> splitVMNames(const std::string &list) {
  std::vector<std::string> names;
  size_t start = 0;
  // The `<=` lets the piece after the last comma be read; the loop ends when start passes the end.
  // "a,,b" gives "a", "", "b" and keeps ["a", "b"]; an empty list reads one empty piece and
  // returns nothing.
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos)
      comma = list.size();
    std::string piece = text::trimWhitespace(std::string_view(list).substr(start, comma - start));
    if (!piece.empty())
      names.push_back(std::move(piece));
    start = comma + 1;
  }
  return names;
}
