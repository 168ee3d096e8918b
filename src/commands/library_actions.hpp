#pragma once
// How things are organised in the library: `favorite`, `tagcolor`, `group set` and
// `group rename` of VMs, templates and snapshots. One set of rows, made per kind of
// object from what identifies it, the path below which its requests go and its texts.

#include <string>
#include <vector>

#include "commands/action_spec.hpp"

// The rows' order in the table `libraryActions` makes.
enum class LibraryVerb { Favorite, TagColor, GroupSet, GroupRename };

struct LibraryObject {
  std::string noun;               // "VM": "Mark a VM as favorite or unfavorite."
  std::string prefix;             // requests go to prefix + "favorite/set", …
  std::vector<ActionField> ids;   // the arguments naming one object
  std::vector<ActionField> scope; // the arguments naming where a group is renamed
  std::string renameAbstract;
};

// favorite (exactly one of --on and --off), tagcolor (exactly one of --color and
// --clear), group set (a left-out or empty group takes the object out of its group)
// and group rename, in the order of LibraryVerb.
std::vector<ActionSpec> libraryActions(const LibraryObject &object);

// The row of `verb` in a table made by `libraryActions`.
ActionSpec &libraryRow(std::vector<ActionSpec> &table, LibraryVerb verb);
