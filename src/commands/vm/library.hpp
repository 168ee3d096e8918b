#pragma once
// How things are organised in the library: `favorite`, `tagcolor` and the `group` commands of
// VMs and templates. One set of commands, declared per kind: what identifies the object (its
// positional arguments and query items), the path below which the requests go, the texts, and
// how the connection is resolved (templates check the token's permission).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/url.hpp"

struct LibraryKind {
  struct Identifier {
    std::string key;  // query key and argument name
    std::string help; // help of the positional argument
  };
  std::string pathPrefix;      // "/vm/" or "/vm/template/"
  std::vector<Identifier> ids; // in argument and query order
  cli::CommandConfig favorite, tagColor, group, groupSet, groupRename; // names and texts
  std::string urlFailure; // the validation error when no URL can be built
  ResolvedConfig (*resolve)(const RemoteOptions &remote);
};

// The request of every library command: the connection, `path` below the kind's prefix, the
// items; printed as an action result.
void sendLibraryAction(const LibraryKind &kind, const RemoteOptions &remote, std::string_view path,
                       const url::Query &query);

// Binds the kind's identifiers as positional arguments.
struct LibraryTarget {
  std::vector<std::string> values;
  void declare(cli::Options &o, const LibraryKind &kind);
  url::Query query(const LibraryKind &kind) const;
};

// Exactly one of --on and --off.
template <const LibraryKind &(*K)()> struct FavoriteCommand : cli::Command {
  RemoteOptions remote;
  LibraryTarget target;
  bool on = false;
  bool off = false;

  static const cli::CommandConfig &configuration() { return K().favorite; }
  void declare(cli::Options &o) override;
  void run() override;
};

// Exactly one of --color (a colour name) and --clear.
template <const LibraryKind &(*K)()> struct TagColorCommand : cli::Command {
  RemoteOptions remote;
  LibraryTarget target;
  std::optional<std::string> color; // given, even empty, is not absent
  bool clear = false;

  static const cli::CommandConfig &configuration() { return K().tagColor; }
  void declare(cli::Options &o) override;
  void run() override;
};

template <const LibraryKind &(*K)()> struct GroupCommand : cli::Command {
  static const cli::CommandConfig &configuration() { return K().group; }
};

// A left-out or empty group takes the object out of its group.
template <const LibraryKind &(*K)()> struct GroupSetCommand : cli::Command {
  RemoteOptions remote;
  LibraryTarget target;
  std::string group;

  static const cli::CommandConfig &configuration() { return K().groupSet; }
  void declare(cli::Options &o) override;
  void run() override;
};

// Renames a group for everything in it.
template <const LibraryKind &(*K)()> struct GroupRenameCommand : cli::Command {
  RemoteOptions remote;
  std::string oldGroup;
  std::string newGroup;

  static const cli::CommandConfig &configuration() { return K().groupRename; }
  void declare(cli::Options &o) override;
  void run() override;
};

const LibraryKind &vmLibrary();
const LibraryKind &templateLibrary();

using Favorite = FavoriteCommand<vmLibrary>;
using TagColor = TagColorCommand<vmLibrary>;
using VMGroup = GroupCommand<vmLibrary>;
using VMGroupSet = GroupSetCommand<vmLibrary>;
using VMGroupRename = GroupRenameCommand<vmLibrary>;

using TemplateFavorite = FavoriteCommand<templateLibrary>;
using TemplateTagColor = TagColorCommand<templateLibrary>;
using TemplateGroup = GroupCommand<templateLibrary>;
using TemplateGroupSet = GroupSetCommand<templateLibrary>;
using TemplateGroupRename = GroupRenameCommand<templateLibrary>;
