#include "commands/templates/template.hpp"

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/text_info.hpp"
#include "commands/config/config.hpp"
#include "commands/config/target.hpp"
#include "commands/vm/library.hpp"

namespace {

// The templates recipe: the connection, the permission, the URL of `path` with `query`.
struct TemplateRequest {
  ResolvedConfig config;
  std::string url;
};

TemplateRequest templateRequest(const RemoteOptions &remote, std::string_view path,
                                const url::Query &query = {}) {
  TemplateRequest request{resolveTarget(Target::Template, remote), {}};
  request.url = apiURLOrThrow(request.config, path, query);
  return request;
}

void sendTemplateAction(const RemoteOptions &remote, std::string_view path,
                        const url::Query &query) {
  TemplateRequest request = templateRequest(remote, path, query);
  sendActionRequest(request.url, request.config.token);
}

} // namespace

const cli::CommandConfig &Template::configuration() {
  static const cli::CommandConfig c = [] {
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

const cli::CommandConfig &TemplateList::configuration() {
  static const cli::CommandConfig c = cli::commandConfig("list", "List templates.");
  return c;
}

void TemplateList::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
}

void TemplateList::run() {
  TemplateRequest request = templateRequest(remote, "/vm/template/list");
  showList(request.url, request.config.token, "templates", output.format);
}

const cli::CommandConfig &TemplateCreate::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "create", "Create a template from a VM.", {"template create ubuntu \"Ubuntu base\""});
  return c;
}

void TemplateCreate::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.argument(templateName, "template", "Template name");
  o.option(notes, "notes", "Optional notes for the template").defaultValue("");
}

void TemplateCreate::run() {
  sendTemplateAction(remote, "/vm/template/create",
                     {{"name", name}, {"template", templateName}, {"notes", notes}});
}

const cli::CommandConfig &TemplateClone::configuration() {
  static const cli::CommandConfig c = cli::commandConfig("clone", "Clone an existing template.");
  return c;
}

void TemplateClone::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(templateName, "template-name", "Source template name");
  o.argument(newName, "new-name", "New template name");
  o.option(notes, "notes", "Optional notes for the cloned template").defaultValue("");
}

void TemplateClone::run() {
  sendTemplateAction(remote, "/vm/template/clone",
                     {{"template", templateName}, {"name", newName}, {"notes", notes}});
}

const cli::CommandConfig &TemplateDelete::configuration() {
  static const cli::CommandConfig c = cli::commandConfig("delete", "Delete a template.");
  return c;
}

void TemplateDelete::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(templateName, "template", "Template name");
}

void TemplateDelete::run() {
  sendTemplateAction(remote, "/vm/template/delete", {{"template", templateName}});
}

const cli::CommandConfig &TemplateUpdate::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("update", "Update template name or notes.");
  return c;
}

void TemplateUpdate::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(templateName, "template", "Template name");
  o.option(newName, "new-name", "New template name").defaultValue("");
  o.option(notes, "notes", "New notes");
}

void TemplateUpdate::run() {
  url::Query query{{"template", templateName}};
  if (!newName.empty())
    query.push_back({"newname", newName});
  url::addIfGiven(query, "notes", notes);
  sendTemplateAction(remote, "/vm/template/update", query);
}

const cli::CommandConfig &TemplateInfo::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("info", "Get detailed info about a template.");
  return c;
}

void TemplateInfo::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
  o.argument(templateName, "template", "Template name");
}

void TemplateInfo::run() {
  TemplateRequest request =
      templateRequest(remote, "/vm/template/info", {{"template", templateName}});
  showTemplateInfo(request.url, request.config.token, output.format);
}

const cli::CommandConfig &TemplateCreateVM::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("createvm", "Create a new VM from a template.",
                         {"template createvm \"Ubuntu base\" ubuntu-2"});
  return c;
}

void TemplateCreateVM::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(templateName, "template", "Template name");
  o.argument(name, "name", "New VM name");
}

void TemplateCreateVM::run() {
  sendTemplateAction(remote, "/vm/template/createvm", {{"template", templateName}, {"name", name}});
}
