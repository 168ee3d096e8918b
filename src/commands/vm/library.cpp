#include "commands/vm/library.hpp"

#include "cli/options.hpp"
#include "client/tag_colors.hpp"
#include "commands/vm/request.hpp"

const cli::CommandConfig &Favorite::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("favorite", "Mark a VM as favorite or unfavorite.",
                         {"favorite ubuntu --on", "favorite win11 --off"});
  return c;
}

void Favorite::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.flag(on, "on", "Mark as favorite");
  o.flag(off, "off", "Remove favorite");
}

void Favorite::run() {
  if (on == off)
    throw cli::ValidationError("Specify exactly one of --on or --off");
  sendVMAction(remote, "/vm/favorite/set", {{"name", name}, {"favorite", on ? "true" : "false"}},
               kURLFailure);
}

const cli::CommandConfig &TagColor::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("tagcolor", "Set or clear a VM's tag color.",
                         {"tagcolor ubuntu --color green", "tagcolor win11 --color lavender",
                          "tagcolor ubuntu --clear"});
  return c;
}

void TagColor::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.option(color, "color", "Color name: red, orange, yellow, green, or lavender.",
           "red|orange|yellow|green|lavender")
      .values({"red", "orange", "yellow", "green", "lavender"});
  o.flag(clear, "clear", "Clear the tag color");
}

void TagColor::run() {
  if (color.has_value() == clear)
    throw cli::ValidationError("Specify exactly one of --color <name> or --clear");
  const std::string value = color ? parseTagColor(*color) : std::string();
  sendVMAction(remote, "/vm/tagcolor/set", {{"name", name}, {"color", value}}, kURLFailure);
}

const cli::CommandConfig &VMGroup::configuration() {
  static const cli::CommandConfig c =
      cli::groupConfig("group", "Assign a VM to a group, or rename a group.",
                       {cli::spec<VMGroupSet>(), cli::spec<VMGroupRename>()});
  return c;
}

const cli::CommandConfig &VMGroupSet::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "set", "Assign a VM to a group (empty string removes it).",
      {"group set ubuntu Work", "group set win11 \"Client Projects\"", "group set ubuntu"});
  return c;
}

void VMGroupSet::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.argument(group, "group", "Group name (omit or use \"\" to remove from its group)")
      .defaultValue("");
}

void VMGroupSet::run() {
  sendVMAction(remote, "/vm/group/set", {{"name", name}, {"group", group}}, kURLFailure);
}

const cli::CommandConfig &VMGroupRename::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("rename", "Rename a VM group (renames it for every VM using it).",
                         {"group rename Work \"Client Projects\""});
  return c;
}

void VMGroupRename::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(oldGroup, "old-group", "Current group name");
  o.argument(newGroup, "new-group", "New group name");
}

void VMGroupRename::run() {
  sendVMAction(remote, "/vm/group/rename", {{"oldgroup", oldGroup}, {"newgroup", newGroup}},
               kURLFailure);
}
