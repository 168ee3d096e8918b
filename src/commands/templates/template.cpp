/*
 * Defines the `template` group and its action table, in which eight template rows are followed by
 * the library rows for favourites, tag colours and groups. The table is built once inside a lambda
 * so that, after joining, every row, library rows included, can be given `templateConnection`.
 * Each request then resolves its connection for the template target instead of the default.
 * `templateGroup` supplies the nested `group` subgroup that `TemplateGroup` wraps.
 */
#include "commands/templates/template.hpp"

#include "client/net/performers.hpp"
#include "client/output/text_info.hpp"
#include "commands/config/config.hpp"
#include "commands/config/target.hpp"

namespace {

// Resolves the connection for the `Target::Template` target; `connectedBy` installs it on each
// row.
ResolvedConfig templateConnection(const RemoteOptions &remote) {
  return resolveTarget(Target::Template, remote);
}

// Fits the `shownBy` shape, so `template list` is printed through `showList` under the "templates"
// name.
void showTemplateList(const std::string &url, const std::string &token, std::string_view format) {
  showList(url, token, "templates", format);
}

// The same field is used by the template rows and as the library rows' item, so every request
// sends the "template" parameter.
ActionField templateName() { return argument("template", "template", "Template name"); }

} // namespace

const cli::CommandConfig &Template::configuration() {
  static const cli::CommandConfig c = [] {
    // The local `c` shadows the outer static inside the lambda; the lambda's returned value
    // initializes the static.
    cli::CommandConfig c = cli::groupConfig(
        "template", "Manage VM templates.",
        {cli::spec<TemplateList>(), cli::spec<TemplateCreate>(), cli::spec<TemplateClone>(),
         cli::spec<TemplateDelete>(), cli::spec<TemplateUpdate>(), cli::spec<TemplateInfo>(),
         cli::spec<TemplateCreateVM>(), cli::spec<TemplateConfig>(), cli::spec<TemplateFavorite>(),
         cli::spec<TemplateTagColor>(), cli::spec<TemplateGroup>()});
    c.examples = {"template list", "template create ubuntu \"Ubuntu base\"",
                  "template createvm \"Ubuntu base\" ubuntu-2"};
    return c;
  }();
  return c;
}

// `list` takes no fields, because templates are not scoped to a VM. In `clone`, the CLI names
// "template-name" and "new-name" are sent as "template" and "name". Renaming a group has no
// scoping field, so it applies across all templates.
const ActionSpec &templateAction(TemplateVerb verb) {
  // In the order of TemplateVerb.
  static const std::vector<ActionSpec> table = [] {
    std::vector<ActionSpec> t = joined(
        {
            action("list", "List templates.", "/vm/template/list", {}).shownBy(showTemplateList),
            action("create", "Create a template from a VM.", "/vm/template/create",
                   {argument("name", "name", "VM name"), templateName(),
                    option("notes", "notes", "Optional notes for the template")})
                .examples({"template create ubuntu \"Ubuntu base\""}),
            action("clone", "Clone an existing template.", "/vm/template/clone",
                   {argument("template-name", "template", "Source template name"),
                    argument("new-name", "name", "New template name"),
                    option("notes", "notes", "Optional notes for the cloned template")}),
            action("delete", "Delete a template.", "/vm/template/delete", {templateName()}),
            action("update", "Update template name or notes.", "/vm/template/update",
                   {templateName(), option("new-name", "newname", "New template name").ifNotEmpty(),
                    option("notes", "notes", "New notes").ifGiven()}),
            action("info", "Get detailed info about a template.", "/vm/template/info",
                   {templateName()})
                .shownBy(showTemplateInfo),
            action("createvm", "Create a new VM from a template.", "/vm/template/createvm",
                   {templateName(), argument("name", "name", "New VM name")})
                .examples({"template createvm \"Ubuntu base\" ubuntu-2"}),
        },
        libraryActions({"template",
                        "/vm/template/",
                        {templateName()},
                        {},
                        "Rename a template group (renames it for every template using it)."}));
    // Every request checks the token's templates permission.
    for (ActionSpec &spec : t)
      spec.connectedBy(templateConnection);
    // The returned vector becomes the static, so the `connectedBy` calls are made only once.
    return t;
  }();
  // The index follows `TemplateVerb`, so reordering either the enum or the table changes which row
  // a command runs.
  return table.at(static_cast<size_t>(verb));
}

// Holds the set and rename subcommands that `TemplateGroup` exposes under `template group`.
const cli::CommandConfig &templateGroup() {
  static const cli::CommandConfig c =
      cli::groupConfig("group", "Assign a template to a group, or rename a group.",
                       {cli::spec<TemplateGroupSet>(), cli::spec<TemplateGroupRename>()});
  return c;
}
