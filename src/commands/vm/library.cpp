#include "commands/vm/library.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/tag_colors.hpp"
#include "commands/config/target.hpp"
#include "commands/vm/request.hpp"

void sendLibraryAction(const LibraryKind &kind, const RemoteOptions &remote, std::string_view path,
                       const url::Query &query) {
  ResolvedConfig config = kind.resolve(remote);
  sendActionRequest(
      apiURLOrThrow(config, kind.pathPrefix + std::string(path), query, kind.urlFailure),
      config.token);
}

void LibraryTarget::declare(cli::Options &o, const LibraryKind &kind) {
  values.resize(kind.ids.size());
  for (size_t i = 0; i < kind.ids.size(); ++i)
    o.argument(values[i], kind.ids[i].key, kind.ids[i].help);
}

url::Query LibraryTarget::query(const LibraryKind &kind) const {
  url::Query items;
  for (size_t i = 0; i < kind.ids.size(); ++i)
    items.push_back({kind.ids[i].key, values[i]});
  return items;
}

template <const LibraryKind &(*K)()> void FavoriteCommand<K>::declare(cli::Options &o) {
  remote.declare(o);
  target.declare(o, K());
  o.flag(on, "on", "Mark as favorite");
  o.flag(off, "off", "Remove favorite");
}

template <const LibraryKind &(*K)()> void FavoriteCommand<K>::run() {
  if (on == off)
    throw cli::ValidationError("Specify exactly one of --on or --off");
  auto query = target.query(K());
  query.push_back({"favorite", on ? "true" : "false"});
  sendLibraryAction(K(), remote, "favorite/set", query);
}

template <const LibraryKind &(*K)()> void TagColorCommand<K>::declare(cli::Options &o) {
  remote.declare(o);
  target.declare(o, K());
  o.option(color, "color", "Color name: red, orange, yellow, green, or lavender.",
           "red|orange|yellow|green|lavender")
      .values({"red", "orange", "yellow", "green", "lavender"});
  o.flag(clear, "clear", "Clear the tag color");
}

template <const LibraryKind &(*K)()> void TagColorCommand<K>::run() {
  if (color.has_value() == clear)
    throw cli::ValidationError("Specify exactly one of --color <name> or --clear");
  auto query = target.query(K());
  query.push_back({"color", color ? parseTagColor(*color) : std::string()});
  sendLibraryAction(K(), remote, "tagcolor/set", query);
}

template <const LibraryKind &(*K)()> void GroupSetCommand<K>::declare(cli::Options &o) {
  remote.declare(o);
  target.declare(o, K());
  o.argument(group, "group", "Group name (omit or use \"\" to remove from its group)")
      .defaultValue("");
}

template <const LibraryKind &(*K)()> void GroupSetCommand<K>::run() {
  auto query = target.query(K());
  query.push_back({"group", group});
  sendLibraryAction(K(), remote, "group/set", query);
}

template <const LibraryKind &(*K)()> void GroupRenameCommand<K>::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(oldGroup, "old-group", "Current group name");
  o.argument(newGroup, "new-group", "New group name");
}

template <const LibraryKind &(*K)()> void GroupRenameCommand<K>::run() {
  sendLibraryAction(K(), remote, "group/rename", {{"oldgroup", oldGroup}, {"newgroup", newGroup}});
}

const LibraryKind &vmLibrary() {
  static const LibraryKind kind{
      "/vm/",
      {{"name", "VM name"}},
      cli::commandConfig("favorite", "Mark a VM as favorite or unfavorite.",
                         {"favorite ubuntu --on", "favorite win11 --off"}),
      cli::commandConfig("tagcolor", "Set or clear a VM's tag color.",
                         {"tagcolor ubuntu --color green", "tagcolor win11 --color lavender",
                          "tagcolor ubuntu --clear"}),
      cli::groupConfig("group", "Assign a VM to a group, or rename a group.",
                       {cli::spec<VMGroupSet>(), cli::spec<VMGroupRename>()}),
      cli::commandConfig(
          "set", "Assign a VM to a group (empty string removes it).",
          {"group set ubuntu Work", "group set win11 \"Client Projects\"", "group set ubuntu"}),
      cli::commandConfig("rename", "Rename a VM group (renames it for every VM using it).",
                         {"group rename Work \"Client Projects\""}),
      std::string(kURLFailure),
      resolveConnection,
  };
  return kind;
}

namespace {
ResolvedConfig resolveTemplate(const RemoteOptions &remote) {
  return resolveTarget(Target::Template, remote);
}
} // namespace

const LibraryKind &templateLibrary() {
  static const LibraryKind kind{
      "/vm/template/",
      {{"template", "Template name"}},
      cli::commandConfig("favorite", "Mark a template as favorite or unfavorite."),
      cli::commandConfig("tagcolor", "Set or clear a template's tag color."),
      cli::groupConfig("group", "Assign a template to a group, or rename a group.",
                       {cli::spec<TemplateGroupSet>(), cli::spec<TemplateGroupRename>()}),
      cli::commandConfig("set", "Assign a template to a group (empty string removes it)."),
      cli::commandConfig("rename",
                         "Rename a template group (renames it for every template using it)."),
      std::string(kAPIURLFailure),
      resolveTemplate,
  };
  return kind;
}

template struct FavoriteCommand<vmLibrary>;
template struct TagColorCommand<vmLibrary>;
template struct GroupSetCommand<vmLibrary>;
template struct GroupRenameCommand<vmLibrary>;
template struct FavoriteCommand<templateLibrary>;
template struct TagColorCommand<templateLibrary>;
template struct GroupSetCommand<templateLibrary>;
template struct GroupRenameCommand<templateLibrary>;
