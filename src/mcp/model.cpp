/*
 * Shared helpers of the tool model: name lists joined and split, tier and mode names, typed reads
 * of a call's arguments, text items added to results, and the catalog's policy checks. An action
 * is allowed in two steps, its tier against the policy's mode and flags and then its parameters
 * against the secret flag. The lists of allowed actions and visible parameters are built from
 * those checks.
 */
#include "mcp/model.hpp"

#include <array>

#include "client/text/text.hpp"

namespace mcp {

std::string joinedNames(const std::vector<std::string> &names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i)
    out += (i ? ", " : "") + names[i];
  return out;
}

// Example: "a, ,b," gives the pieces "a", " ", "b" and "". Trimming empties the second and last,
// so the result is ["a", "b"]. An empty text yields no names.
std::vector<std::string> splitNames(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  // The test is <= so that the piece after the last comma is read; start then passes the size and
  // the loop ends.
  while (start <= s.size()) {
    size_t comma = s.find(',', start);
    if (comma == std::string_view::npos)
      comma = s.size();
    if (std::string piece = text::trimWhitespace(s.substr(start, comma - start)); !piece.empty())
      out.push_back(std::move(piece));
    start = comma + 1;
  }
  return out;
}

std::optional<MCPTier> tierFromRaw(int raw) {
  if (raw < 0 || raw > 4)
    return std::nullopt;
  return static_cast<MCPTier>(raw);
}

std::string_view tierName(MCPTier tier) {
  // Indexed by the enum's raw value, so this order must match MCPTier. A tier outside 0 to 4 would
  // index past the end, and tierFromRaw never yields one.
  static constexpr std::array<std::string_view, 5> names = {"read", "operate", "change",
                                                            "destructive", "admin"};
  return names[static_cast<size_t>(tier)];
}

std::optional<MCPMode> modeFromRaw(std::string_view raw) {
  for (MCPMode m : {MCPMode::read, MCPMode::operate, MCPMode::full})
    if (modeName(m) == raw)
      return m;
  return std::nullopt;
}

std::string_view modeName(MCPMode mode) {
  switch (mode) {
  case MCPMode::read:
    return "read";
  case MCPMode::operate:
    return "operate";
  case MCPMode::full:
    return "full";
  }
  // Reached only for a value outside the three enumerators.
  return "operate";
}

std::optional<std::string> MCPArgs::readString(std::string_view key) const {
  const Value *v = find(key);
  if (v == nullptr || !v->is_string())
    return std::nullopt;
  return v->get<std::string>();
}

std::optional<double> MCPArgs::readNumber(std::string_view key) const {
  return json::extractNumber(find(key));
}

std::optional<bool> MCPArgs::readBool(std::string_view key) const {
  return json::extractBool(find(key));
}

std::optional<Value> MCPArgs::readObject(std::string_view key) const {
  const Value *v = find(key);
  if (v == nullptr || !v->is_object())
    return std::nullopt;
  return *v;
}

std::string MCPArgs::requireString(std::string_view key) const {
  if (auto s = readString(key))
    return *s;
  // An empty string counts as present; only a missing or non-string value throws.
  throw MCPToolError("'" + std::string(key) + "' is required.");
}

Value textItem(std::string text) { return Value{{"type", "text"}, {"text", std::move(text)}}; }

MCPToolResult prependingText(std::string text, MCPToolResult result) {
  // Inserted at the front so the sentence comes before any JSON text already in the content.
  result.content.insert(result.content.begin(), textItem(std::move(text)));
  return result;
}

MCPToolResult appendingText(std::string text, MCPToolResult result) {
  result.content.push_back(textItem(std::move(text)));
  return result;
}

bool MCPCatalog::isTierAllowed(MCPTier tier) const {
  // The mode grants read, operate and change cumulatively, while destructive and admin depend only
  // on their own flags, whatever the mode.
  switch (tier) {
  case MCPTier::read:
    return true;
  case MCPTier::operate:
    return policy.mode != MCPMode::read;
  case MCPTier::change:
    return policy.mode == MCPMode::full;
  case MCPTier::destructive:
    return policy.allowDestructive;
  case MCPTier::admin:
    return policy.allowAdmin;
  }
  return false;
}

bool MCPCatalog::isActionAllowed(const MCPAction &action) const {
  if (!isTierAllowed(action.tier))
    return false;
  if (policy.allowSecrets)
    return true;
  // Without the secret flag, visibleParams hides secret parameters, so an action that requires one
  // could never be called and is left out.
  for (const MCPParam &p : action.params)
    if (p.secret && p.required)
      return false;
  return true;
}

std::vector<const MCPAction *> MCPCatalog::allowedActions(const MCPTool &tool) const {
  std::vector<const MCPAction *> out;
  for (const MCPAction &a : tool.actions)
    if (isActionAllowed(a))
      out.push_back(&a);
  return out;
}

std::vector<const MCPParam *> MCPCatalog::visibleParams(const MCPAction &action) const {
  std::vector<const MCPParam *> out;
  for (const MCPParam &p : action.params)
    if (!p.secret || policy.allowSecrets)
      out.push_back(&p);
  return out;
}

} // namespace mcp
