/*
 * Builds the four library action rows for one kind of object and looks one up by verb. Each row
 * joins the object's identifying fields with its own fields; rename joins the scope fields
 * instead. Each request goes to the object's prefix plus a fixed path. The returned vector must
 * follow LibraryVerb's order, because libraryRow indexes it by the enum's value.
 */
#include "commands/library_actions.hpp"

#include "client/tag_colors.hpp"

namespace {

// Holds the kTagColors names in table order. These are the values --color accepts.
std::vector<std::string> colorNames() {
  std::vector<std::string> names;
  for (const auto &c : kTagColors)
    names.emplace_back(c.name);
  return names;
}

} // namespace

std::vector<ActionSpec> libraryActions(const LibraryObject &o) {
  // The --off flag sends favorite=false, and --clear sends color with an empty value. --color is
  // sent only when given, and encoded by parseTagColor before it travels.
  return {
      action("favorite", "Mark a " + o.noun + " as favorite or unfavorite.",
             o.prefix + "favorite/set",
             joined(o.ids, {flag("on", "favorite", "Mark as favorite"),
                            flag("off", "favorite", "Remove favorite").sends("false")}))
          .exactlyOne("on", "off", "Specify exactly one of --on or --off"),
      action("tagcolor", "Set or clear a " + o.noun + "'s tag color.", o.prefix + "tagcolor/set",
             joined(o.ids, {option("color", "color",
                                   "Color name: red, orange, yellow, green, or lavender.")
                                .ifGiven()
                                .value("red|orange|yellow|green|lavender")
                                .values(colorNames())
                                .encoded(parseTagColor),
                            flag("clear", "color", "Clear the tag color").sends("")}))
          .exactlyOne("color", "clear", "Specify exactly one of --color <name> or --clear"),
      action("set", "Assign a " + o.noun + " to a group (empty string removes it).",
             o.prefix + "group/set",
             joined(o.ids, {argument("group", "group",
                                     "Group name (omit or use \"\" to remove from its group)")
                                .optional()})),
      action("rename", o.renameAbstract, o.prefix + "group/rename",
             joined(o.scope, {argument("old-group", "oldgroup", "Current group name"),
                              argument("new-group", "newgroup", "New group name")})),
  };
}

ActionSpec &libraryRow(std::vector<ActionSpec> &table, LibraryVerb verb) {
  // at() throws std::out_of_range when the table has fewer rows than the verb's index, as with a
  // table not made by libraryActions.
  return table.at(static_cast<size_t>(verb));
}
