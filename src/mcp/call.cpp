/*
 * Runs one tool call from name and arguments to a result, and never lets an exception escape
 * `callTool`. `callTool` first finds the tool, then picks the action: a single-action tool needs
 * no "action" argument, while every other tool needs a string naming one of its actions. It then
 * applies the tier and secret policy, validates the arguments, and runs the action. Each path
 * returns an outcome word with its result: "unknown-tool", "invalid", "denied", "error",
 * "cancelled" or "ok". `validateArguments` drops null values, rejects unknown or disabled secret
 * arguments, and converts each value with `validateArgumentValue`. After that it checks required
 * parameters, then the --allow-vm list, and last the action's own `validate` hook.
 */
#include "mcp/call.hpp"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "client/text/text.hpp"
#include "client/text/whole_number.hpp"
#include "mcp/results.hpp"

namespace mcp {

namespace {

// Only the actions the policy permits are listed, so an error message never suggests an action the
// caller could not run.
std::string allowedNames(const MCPCatalog &catalog, const MCPTool &tool) {
  std::vector<std::string> names;
  for (const MCPAction *a : catalog.allowedActions(tool))
    names.push_back(a->name);
  return joinedNames(names);
}

std::string deniedText(MCPTier tier) {
  switch (tier) {
  case MCPTier::operate:
    return "This action changes a VM's power state; start the MCP server with --mode operate or "
           "--mode full.";
  case MCPTier::change:
    return "This action changes VMs or settings; start the MCP server with --mode full.";
  case MCPTier::destructive:
    return "This action can lose data; start the MCP server with --mode full --allow-destructive.";
  case MCPTier::admin:
    return "This action manages tokens or server settings; start the MCP server with "
           "--allow-admin.";
  case MCPTier::read:
    break;
  }
  // The read tier is never denied, so its text is empty.
  return "";
}

// The whole text read as a number by strtod in the C locale.
std::optional<double> parseNumber(const std::string &s) {
  // Leading whitespace is rejected here because strtod would silently skip it. The end check below
  // rejects trailing text: "1.5x" stops at 'x' and yields nullopt.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s.front())))
    return std::nullopt;
  // The C locale is created once per process and reused. It makes "1.5" parse the same whatever
  // the user's locale decimal separator is.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  char *end = nullptr;
  const double d = strtod_l(s.c_str(), &end, cLocale);
  if (end != s.c_str() + s.size())
    return std::nullopt;
  return d;
}

MCPToolResult errorResult(const std::string &text) { return makeTextResult(text, true); }

} // namespace

void checkRange(double value, const MCPParam &param) {
  // Both bounds are inclusive. With minimum 1, the value 0 throws "'n' must be at least 1." while
  // 1 passes.
  if (param.minimum && value < *param.minimum)
    throw MCPToolError("'" + param.name + "' must be at least " +
                       json::formatNumberText(*param.minimum) + ".");
  if (param.maximum && value > *param.maximum)
    throw MCPToolError("'" + param.name + "' must be at most " +
                       json::formatNumberText(*param.maximum) + ".");
}

Value validateArgumentValue(const Value &value, const MCPParam &param) {
  const std::string p = "'" + param.name + "'";
  switch (param.type) {
  case MCPParamType::string: {
    std::string s;
    // Numbers are accepted for string parameters: integer 42 becomes "42", and a float is rendered
    // through `encodeJSONText`.
    if (value.is_string())
      s = value.get<std::string>();
    else if (value.is_number_integer() || value.is_number_unsigned())
      s = value.dump();
    else if (value.is_number_float())
      s = json::encodeJSONText(value);
    else
      throw MCPToolError(p + " must be a string.");
    // Enum values match without regard to case and come back in the catalog's own spelling, so
    // "FULL" against {"full"} returns "full".
    if (param.enumValues) {
      const std::string lower = text::toLower(s);
      for (const std::string &e : *param.enumValues)
        if (text::toLower(e) == lower)
          return e;
      throw MCPToolError(p + " must be one of: " + joinedNames(*param.enumValues) + ".");
    }
    return s;
  }
  case MCPParamType::integer: {
    // A JSON whole number is tried first. A string is trimmed and then parsed. The range check
    // works on the value converted to double.
    std::optional<int64_t> v = json::extractWholeNumber(&value);
    if (!v && value.is_string())
      v = text::parseWholeNumber(text::trimWhitespace(value.get<std::string>()));
    if (!v)
      throw MCPToolError(p + " must be a whole number.");
    checkRange(static_cast<double>(*v), param);
    return *v;
  }
  case MCPParamType::number: {
    std::optional<double> v = json::extractNumber(&value);
    if (!v && value.is_string())
      v = parseNumber(value.get<std::string>());
    // `isfinite` rejects infinities and NaN, which strtod accepts from strings such as "inf".
    if (!v || !std::isfinite(*v))
      throw MCPToolError(p + " must be a number.");
    checkRange(*v, param);
    return *v;
  }
  case MCPParamType::boolean:
    if (value.is_boolean())
      return value;
    if (value.is_string()) {
      try {
        // If `parseBoolText` throws, its exception is swallowed so the caller gets the common
        // "must be true or false" message.
        return parseBoolText(value.get<std::string>());
      } catch (const std::exception &) {
      }
    }
    throw MCPToolError(p + " must be true or false.");
  case MCPParamType::stringArray: {
    if (value.is_array()) {
      if (!std::all_of(value.begin(), value.end(), [](const Value &e) { return e.is_string(); }))
        throw MCPToolError(p + " must be an array of strings.");
      return value;
    }
    // A single string is turned into a list through `splitNames`, so a list can be passed as one
    // text.
    if (value.is_string())
      return splitNames(value.get<std::string>());
    throw MCPToolError(p + " must be an array of strings.");
  }
  case MCPParamType::object:
    if (value.is_object())
      return value;
    throw MCPToolError(p + " must be an object.");
  }
  // Reached only for a type value outside the enumeration; the value then passes unchanged.
  return value;
}

MCPArgs validateArguments(const MCPCatalog &catalog, const Value &arguments,
                          const MCPAction &action) {
  MCPArgs checked;
  for (const auto &item : arguments.items()) {
    const std::string &name = item.key();
    const Value &value = item.value();
    // A null value is treated as absent, so a required parameter given as null still fails the
    // required check below.
    if (value.is_null())
      continue;
    // The lookup searches all of the action's parameters, but the error message lists only the
    // visible ones, sorted.
    const auto param = std::find_if(action.params.begin(), action.params.end(),
                                    [&](const MCPParam &p) { return p.name == name; });
    if (param == action.params.end()) {
      std::vector<std::string> valid;
      for (const MCPParam *p : catalog.visibleParams(action))
        valid.push_back(p->name);
      std::sort(valid.begin(), valid.end());
      throw MCPToolError("Unknown argument '" + name + "' for action '" + action.name +
                         "'. Valid arguments: " + (valid.empty() ? "none" : joinedNames(valid)) +
                         ".");
    }
    // Secret parameters are refused unless the policy allows secrets, even though the lookup above
    // found them.
    if (param->secret && !catalog.policy.allowSecrets)
      throw MCPToolError("'" + name +
                         "' carries a password or key and is disabled. Start the MCP server with "
                         "--allow-secrets, or set it with zemk directly.");
    checked.values[name] = validateArgumentValue(value, *param);
  }
  // This runs after the loop, so it sees only the converted, non-null values.
  for (const MCPParam &p : action.params)
    if (p.required && !checked.has(p.name))
      throw MCPToolError("'" + p.name + "' is required for action '" + action.name + "'.");
  // Only parameters marked vmName are checked. Names are trimmed and lowercased to match the
  // lowercased set `makePolicy` builds.
  if (const auto &allow = catalog.policy.vmAllowlist) {
    const auto refuse = [](const std::string &name) {
      return MCPToolError("VM '" + name + "' is not in this MCP server's --allow-vm list.");
    };
    for (const MCPParam &p : action.params) {
      const Value *v = p.vmName ? checked.find(p.name) : nullptr;
      if (v == nullptr)
        continue;
      std::vector<std::string> names;
      if (v->is_string())
        names = splitNames(v->get<std::string>());
      else if (v->is_array())
        for (const Value &e : *v)
          if (e.is_string())
            names.push_back(e.get<std::string>());
      // A value naming no VM (",,", " , ", []) would still go out as the request's name.
      if (names.empty()) {
        // The refusal quotes the raw string the caller gave, or an empty name when the value was
        // an array.
        const Value *given = json::member(arguments, p.name);
        throw refuse(given && given->is_string() ? given->get<std::string>() : "");
      }
      for (const std::string &n : names)
        if (!allow->contains(text::toLower(text::trimWhitespace(n))))
          throw refuse(n);
    }
  }
  // The action's own check runs last, on converted values that have already passed the policy
  // checks.
  if (action.validate)
    action.validate(checked);
  return checked;
}

MCPCallOutcome MCPCatalog::callTool(const std::string &name, Value arguments,
                                    const MCPAPIClient &api,
                                    std::shared_ptr<http::Cancellation> cancellation) const {
  const auto tool =
      std::find_if(tools.begin(), tools.end(), [&](const MCPTool &t) { return t.name == name; });
  if (tool == tools.end())
    return {errorResult("Unknown tool '" + name + "'."), "unknown-tool"};
  if (!arguments.is_object())
    arguments = Value::object();
  const MCPAction *action = nullptr;
  const Value *given = json::member(arguments, "action");
  // For a single-action tool, "action" is removed only when it matches exactly. Any other value
  // stays in and is then checked like any other argument.
  if (tool->actions.size() == 1) {
    action = &tool->actions.front();
    if (given && given->is_string() && given->get<std::string>() == action->name)
      arguments.erase("action");
  } else {
    if (given == nullptr || !given->is_string())
      return {
          errorResult("'action' is required. Valid actions: " + allowedNames(*this, *tool) + "."),
          "invalid"};
    const std::string wanted = given->get<std::string>();
    const auto found = std::find_if(tool->actions.begin(), tool->actions.end(),
                                    [&](const MCPAction &a) { return a.name == wanted; });
    if (found == tool->actions.end())
      return {errorResult("Unknown action '" + wanted + "' for " + tool->name +
                          ". Valid actions: " + allowedNames(*this, *tool) + "."),
              "invalid"};
    action = &*found;
    // "action" is removed so that `validateArguments` does not reject it as an unknown argument.
    arguments.erase("action");
  }
  // The tier is checked before secrets, and both are checked before any argument, so a denied call
  // reports the policy rather than argument errors.
  if (!isTierAllowed(action->tier))
    return {errorResult(deniedText(action->tier)), "denied"};
  if (!isActionAllowed(*action))
    return {errorResult("'" + action->name +
                        "' needs a password or key and is disabled. Start the MCP server with "
                        "--allow-secrets, or use zemk directly."),
            "denied"};
  try {
    MCPCall call{validateArguments(*this, arguments, *action), api, policy, *action, cancellation};
    // Cancellation is checked after validation and before the action runs, so a call cancelled
    // while being validated never reaches the API.
    if (cancellation && cancellation->isCancelled())
      throw MCPCancelled();
    MCPToolResult result = action->run(call);
    // An action can report failure in its result without throwing; that case still gets the
    // "error" outcome.
    const bool failed = result.isError;
    return {std::move(result), failed ? "error" : "ok"};
  } catch (const MCPToolError &e) {
    return {errorResult(e.message()), "error"};
  } catch (const MCPCancelled &e) {
    return {errorResult(e.what()), "cancelled"};
  } catch (const std::exception &e) {
    return {errorResult(e.what()), "error"};
  }
}

} // namespace mcp
