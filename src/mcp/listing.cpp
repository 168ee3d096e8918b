/*
 * Builds the tools/list view the assistant sees. Each tool is shown with only its allowed actions,
 * and a tool with none is left out. Its description lists those actions, and its input schema
 * merges the visible parameters of all of them by name, with the first occurrence giving the type
 * and bounds. Parameters that only some actions use get a note naming those actions. With `full`,
 * a title and hint annotations derived from the actions' tiers are added.
 */
#include "mcp/listing.hpp"

#include <algorithm>
#include <map>

namespace mcp {

namespace {

std::string_view schemaType(MCPParamType type) {
  switch (type) {
  case MCPParamType::string:
    return "string";
  case MCPParamType::integer:
    return "integer";
  case MCPParamType::number:
    return "number";
  case MCPParamType::boolean:
    return "boolean";
  case MCPParamType::stringArray:
    return "array";
  case MCPParamType::object:
    return "object";
  }
  // Reached only for a type value outside the enumeration; it is described as a string.
  return "string";
}

} // namespace

Value paramSchema(const MCPParam &p) {
  Value schema = {{"type", schemaType(p.type)}};
  // Array parameters declare string items, matching `validateArgumentValue`, which accepts only
  // strings in arrays.
  if (p.type == MCPParamType::stringArray)
    schema["items"] = {{"type", "string"}};
  if (p.enumValues)
    schema["enum"] = *p.enumValues;
  if (p.minimum)
    schema["minimum"] = *p.minimum;
  if (p.maximum)
    schema["maximum"] = *p.maximum;
  return schema;
}

std::string makeToolDescription(const MCPTool &tool,
                                const std::vector<const MCPAction *> &allowed) {
  // A single-action tool keeps its plain description, with no action list.
  if (tool.actions.size() == 1)
    return tool.description;
  std::string d = tool.description + "\n\nActions:\n";
  // Each action becomes one "- name: summary" line, with a newline only between lines, so the text
  // does not end in a newline.
  for (size_t i = 0; i < allowed.size(); ++i)
    d += (i ? "\n- " : "- ") + allowed[i]->name + ": " + allowed[i]->summary;
  return d;
}

Value makeInputSchema(const MCPCatalog &catalog, const MCPTool &tool,
                      const std::vector<const MCPAction *> &allowed) {
  struct Gathered {
    const MCPParam *first;
    std::vector<std::string> actions;   // that have it, in order
    std::vector<std::string> requiring; // that require it
    bool requiredEverywhere;
  };
  std::vector<std::string> order;
  std::map<std::string, Gathered> byName;
  for (const MCPAction *a : allowed)
    for (const MCPParam *p : catalog.visibleParams(*a)) {
      // The first action's parameter with a given name fixes the schema. Later same-named
      // parameters only extend the lists.
      auto [it, isNew] = byName.try_emplace(p->name, Gathered{p, {}, {}, p->required});
      if (isNew)
        order.push_back(p->name);
      else
        it->second.requiredEverywhere = it->second.requiredEverywhere && p->required;
      it->second.actions.push_back(a->name);
      if (p->required)
        it->second.requiring.push_back(a->name);
    }
  const bool multi = tool.actions.size() > 1;
  Value properties = Value::object();
  Value required = Value::array();
  if (multi) {
    Value names = Value::array();
    for (const MCPAction *a : allowed)
      names.push_back(a->name);
    properties["action"] = {
        {"type", "string"}, {"enum", names}, {"description", "The operation to perform."}};
    required.push_back("action");
  }
  for (const std::string &name : order) {
    const Gathered &g = byName.at(name);
    const MCPParam &p = *g.first;
    Value prop = paramSchema(p);
    std::string description = p.description;
    // Example: with three allowed actions and a parameter used by two of them and required by one,
    // the description gains "(actions: …; required for …)" with those names.
    if (multi && g.actions.size() < allowed.size()) {
      description += " (actions: " + joinedNames(g.actions);
      if (!g.requiring.empty())
        description += "; required for " + joinedNames(g.requiring);
      description += ")";
    }
    prop["description"] = description;
    properties[name] = std::move(prop);
    // A parameter is required at the top level only when every allowed action has it and requires
    // it. For a single-action tool, its own required flag decides.
    if (g.requiredEverywhere && (!multi || g.actions.size() == allowed.size()))
      required.push_back(name);
  }
  // additionalProperties is false, matching `validateArguments`, which rejects unknown names.
  Value schema = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
  if (!required.empty())
    schema["required"] = required;
  return schema;
}

std::optional<Value> makeToolJSON(const MCPCatalog &catalog, const MCPTool &tool, bool full) {
  const std::vector<const MCPAction *> allowed = catalog.allowedActions(tool);
  // A tool with no allowed action is left out of the list entirely.
  if (allowed.empty())
    return std::nullopt;
  Value t = {{"name", tool.name},
             {"description", makeToolDescription(tool, allowed)},
             {"inputSchema", makeInputSchema(catalog, tool, allowed)}};
  if (full) {
    // The hints follow the tiers: readOnly only if all allowed actions are read actions, and admin
    // is counted as destructive. idempotentHint simply repeats readOnly.
    const bool readOnly = std::all_of(allowed.begin(), allowed.end(),
                                      [](const MCPAction *a) { return a->tier == MCPTier::read; });
    const bool destructive = std::any_of(allowed.begin(), allowed.end(), [](const MCPAction *a) {
      return a->tier == MCPTier::destructive || a->tier == MCPTier::admin;
    });
    t["title"] = tool.title;
    t["annotations"] = {{"title", tool.title},
                        {"readOnlyHint", readOnly},
                        {"destructiveHint", destructive},
                        {"idempotentHint", readOnly},
                        {"openWorldHint", false}};
  }
  return t;
}

Value MCPCatalog::listTools(bool full) const {
  Value list = Value::array();
  for (const MCPTool &tool : tools)
    if (std::optional<Value> t = makeToolJSON(*this, tool, full))
      list.push_back(std::move(*t));
  return list;
}

} // namespace mcp
