// vm_config_set: the settings of one section of a VM or template, and the
// High Availability reset.

#include "client/secrets.hpp"
#include "client/text/text.hpp"
#include "mcp/api.hpp"
#include "mcp/audit.hpp"
#include "mcp/call.hpp"
#include "mcp/tools/config_sections.hpp"
#include "mcp/tools/tools.hpp"

namespace mcp {

namespace {

// How a setting without a /vm/patch key of its own travels.
enum class Send {
  autoWord,      // "auto" when true, "force" when false
  passwordHash,  // the hash of the VM password
  encrypted,     // the text sealed for the server
  encryptedFile, // the text of the key file it names, sealed for the server
  emptyWhenTrue, // the key with an empty value when true, nothing when false
  trueWhenTrue,  // "true" when true, nothing when false
};

// One row per setting that has no /vm/patch key of its own or whose value must be reworked:
// section and setting match the row's names, key is the query key sent, and send picks how the
// value becomes that key's text.
struct Conversion {
  std::string section, setting, key;
  Send send;
  // Only the two encrypted modes read it, to finish messages such as "Failed to encrypt the SSH
  // password."
  std::string what{}; // what an encryption failure names
};

// Built on first use and kept. A setting listed here is sent under its row's key and never under
// its own api key. Two rows share secPasswordHash: a given password sends its hash, and
// clear_password=true sends the key empty.
const std::vector<Conversion> &conversions() {
  static const std::vector<Conversion> table = {
      {"display", "auto", "displayMode", Send::autoWord},
      {"security", "password", "secPasswordHash", Send::passwordHash},
      {"security", "clear_password", "secPasswordHash", Send::emptyWhenTrue},
      {"provisioning", "password", "provisioningEncryptedPassword", Send::encrypted,
       "provisioning password"},
      {"ssh", "password", "sshEncryptedPassword", Send::encrypted, "SSH password"},
      {"ssh", "key_file", "sshEncryptedPrivateKey", Send::encryptedFile, "private key"},
      {"ssh", "clear_credentials", "sshClearCredentials", Send::trueWhenTrue},
      {"schedule", "clear_start_time", "scheduleStart", Send::emptyWhenTrue},
      {"schedule", "clear_stop_time", "scheduleStop", Send::emptyWhenTrue},
      {"restore_image", "dfu_restore", "dfuRestore", Send::trueWhenTrue},
  };
  return table;
}

// Matches both the section's and the setting's name, so the one setting name password maps to
// different keys in security, provisioning and ssh.
const Conversion *findConversion(const MCPConfigSection &section, const MCPParam &setting) {
  for (const Conversion &c : conversions())
    if (c.section == section.name && c.setting == setting.name)
      return &c;
  return nullptr;
}

// True only for a member that is present, boolean and true; a missing, false or non-boolean value
// counts as not set, so the section rules fire only on an explicit true.
bool isTrueFlag(const std::string &name, const Value &checked) {
  const Value *v = json::member(checked, name);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// Wipes a secret's text when it goes out of scope.
struct Wipe {
  // Holds a reference, so it wipes the caller's own string and must not outlive it.
  std::string &text;
  ~Wipe() { wipeSecret(text); }
};

// One `set` call's secrets, sealed under an installation id fetched at most once.
class Sealer {
public:
  explicit Sealer(const MCPCall &call) : call_(call) {}

  // The installation id is requested on the first secret and reused for the rest, so a call that
  // seals nothing never asks for it. A failed encryption throws out of the whole call before
  // /vm/patch is requested.
  std::string seal(const std::string &secret, const std::string &what) {
    if (installationID_.empty())
      installationID_ = call_.api.requestInstallationID(call_.cancellation);
    std::optional<std::string> sealed = encryptSecret(secret, installationID_);
    if (!sealed)
      throw MCPToolError("Failed to encrypt the " + what + ".");
    return *sealed;
  }

private:
  const MCPCall &call_;
  std::string installationID_;
};

// The key file's text: a small regular file of UTF-8 that holds a PEM private key.
std::string readPrivateKey(const std::string &path) {
  std::string reason;
  // The tilde is expanded before reading, so a path like ~/key resolves against the home
  // directory; readKeyFile fills reason when it returns nothing.
  std::optional<std::string> text = readKeyFile(expandTilde(path), reason);
  if (!text)
    // Control bytes shown as escapes: a NUL would end the message where it stands.
    throw MCPToolError("Cannot read key file '" + text::escapeControls(path) + "': " + reason);
  // Only the text "PRIVATE KEY" is looked for. A file without it is wiped before the error is
  // thrown, so its contents do not stay in memory.
  if (text->find("PRIVATE KEY") == std::string::npos) {
    wipeSecret(*text);
    throw MCPToolError("'" + path + "' is not a PEM private key.");
  }
  return *text;
}

// The query item of one checked setting, or nothing.
std::optional<url::QueryItem> changeItem(const MCPConfigSection &section, const MCPParam &setting,
                                         const Value &value, Sealer &sealer) {
  const Conversion *c = findConversion(section, setting);
  // Settings without a conversion row go out under their own api key, and a setting with no api
  // key sends nothing.
  if (c == nullptr) {
    if (!setting.api)
      return std::nullopt;
    // Booleans always travel as true/false here, whatever the setting's encoding.
    MCPParam plain = setting;
    // queryValue gets a copy, so the section's shared row keeps its own encoding. When queryValue
    // yields nothing, the key is still sent, with an empty value.
    plain.boolEncoding = MCPBoolEncoding::trueFalse;
    return url::QueryItem{*setting.api, queryValue(plain, value).value_or("")};
  }
  // A non-boolean value counts as off; only the three flag modes below read this.
  const bool on = value.is_boolean() && value.get<bool>();
  switch (c->send) {
  case Send::autoWord:
    // Example: display auto=false sends displayMode=force, and auto=true sends displayMode=auto.
    return url::QueryItem{c->key, on ? "auto" : "force"};
  case Send::emptyWhenTrue:
    // A false flag yields no item rather than an empty key, so clear_start_time=false leaves
    // scheduleStart untouched.
    return on ? std::optional(url::QueryItem{c->key, ""}) : std::nullopt;
  case Send::trueWhenTrue:
    return on ? std::optional(url::QueryItem{c->key, "true"}) : std::nullopt;
  case Send::passwordHash: {
    std::optional<std::string> hash = passwordHash(value.get<std::string>());
    if (!hash) // an empty hash would remove the password
      throw MCPToolError("Failed to hash the VM password.");
    return url::QueryItem{c->key, *hash};
  }
  case Send::encrypted:
    return url::QueryItem{c->key, sealer.seal(value.get<std::string>(), c->what)};
  case Send::encryptedFile: {
    std::string key = readPrivateKey(value.get<std::string>());
    // Declared after the read, so the key text is wiped when this case returns and also when seal
    // throws.
    Wipe wipe{key};
    return url::QueryItem{c->key, sealer.seal(key, c->what)};
  }
  }
  return std::nullopt;
}

// The rules that tie settings of one section together.
void checkSectionRules(const MCPConfigSection &section, const Value &checked) {
  // Presence counts even for a false value. Nulls never reach checked, so they never trigger these
  // rules.
  const auto has = [&](const char *name) { return json::member(checked, name) != nullptr; };
  if (section.name == "security" && isTrueFlag("clear_password", checked) && has("password"))
    throw MCPToolError("Give either password or clear_password, not both.");
  // checked holds only non-null settings, so clear_credentials=true next to another setting given
  // as null passes, while any other non-null setting, even a false one, fails.
  if (section.name == "ssh" && isTrueFlag("clear_credentials", checked) && checked.size() > 1)
    throw MCPToolError(
        "clear_credentials removes all stored credentials; don't combine it with other settings.");
  if (section.name == "schedule") {
    if (isTrueFlag("clear_start_time", checked) && has("start_time"))
      throw MCPToolError("Give start_time or clear_start_time, not both.");
    if (isTrueFlag("clear_stop_time", checked) && has("stop_time"))
      throw MCPToolError("Give stop_time or clear_stop_time, not both.");
  }
  // boot_disk needs device in every call. This check runs after the null filter, so device: null
  // counts as missing.
  if (section.name == "boot_disk" && !has("device"))
    throw MCPToolError("'device' is required for section boot_disk.");
}

// Comma-separated names for the unknown-setting error. Secret settings are left out unless secrets
// are allowed, so the hint names only keys the call could use.
std::string settingNames(const MCPConfigSection &section, bool withSecrets) {
  std::string names;
  for (const MCPParam &s : section.settings)
    if (!s.secret || withSecrets)
      names += (names.empty() ? "" : ", ") + s.name;
  return names;
}

MCPToolResult runConfigSet(const MCPCall &call) {
  const VMOrTemplate target = resolveVMOrTemplate(call.args);
  const std::string sectionName = call.args.requireString("section");
  // Dashes become underscores, so "restore-image" finds the restore_image row; errors still quote
  // the name as given.
  std::string wanted = sectionName;
  std::replace(wanted.begin(), wanted.end(), '-', '_');
  const MCPConfigSection *section = findConfigSection(wanted);
  if (section == nullptr)
    throw MCPToolError("Unknown section '" + sectionName + "'.");
  if (section->vmOnly && target.isTemplate)
    throw MCPToolError("Section '" + section->name + "' applies to VMs only, not templates.");
  // A missing settings object is treated as empty and rejected below.
  const Value settings = call.args.readObject("settings").value_or(Value::object());
  if (settings.empty())
    throw MCPToolError("'settings' is empty. Give at least one setting to change.");

  Value checked = Value::object();
  // Each key is checked in this order: known to the section, secret allowed, and not VM-only on a
  // template. Only then is a null skipped, so even a null must name a valid, permitted key.
  for (const auto &[key, value] : settings.items()) {
    const MCPParam *setting = nullptr;
    for (const MCPParam &s : section->settings)
      if (s.name == key)
        setting = &s;
    if (setting == nullptr)
      throw MCPToolError("Unknown setting '" + key + "' for section '" + section->name +
                         "'. Valid settings: " + settingNames(*section, call.policy.allowSecrets) +
                         ".");
    if (setting->secret && !call.policy.allowSecrets)
      throw MCPToolError("'" + key +
                         "' carries a password or key and is disabled. Start the MCP server with "
                         "--allow-secrets, or use zemk config directly.");
    if (target.isTemplate && section->vmOnlyKeys.count(key))
      throw MCPToolError("'" + key + "' applies to VMs only, not templates.");
    if (value.is_null())
      continue;
    checked[key] = validateArgumentValue(value, *setting);
  }
  checkSectionRules(*section, checked);

  // Created only after every check has passed, so a rejected call never requests the installation
  // id.
  Sealer sealer(call);
  url::Query changes;
  // Items follow the section's settings order, not the order of the argument's keys.
  for (const MCPParam &s : section->settings)
    if (const Value *value = json::member(checked, s.name))
      if (std::optional<url::QueryItem> item = changeItem(*section, s, *value, sealer))
        changes.push_back(std::move(*item));
  // Reached when every setting was null or was a flag that sends nothing when false, e.g.
  // clear_stop_time=false alone.
  if (changes.empty())
    throw MCPToolError("Nothing to change.");
  return performToolRequest(call, "/vm/patch", "GET", {{target.key, target.name}}, changes);
}

} // namespace

// Example: ssh key_file gives sshEncryptedPrivateKey and security clear_password gives
// secPasswordHash; a setting with neither a row nor an api key gives nothing.
std::optional<std::string> settingQueryKey(const MCPConfigSection &section,
                                           const MCPParam &setting) {
  if (const Conversion *c = findConversion(section, setting))
    return c->key;
  return setting.api;
}

// Lists every setting, secret ones included, unlike the hint in unknown-setting errors.
std::string describeSectionKeys(const MCPConfigSection &section) {
  std::string line = "- " + section.name + (section.vmOnly ? " (VMs only)" : "") + ": ";
  for (size_t i = 0; i < section.settings.size(); ++i)
    line += (i ? ", " : "") + section.settings[i].name;
  return line;
}

const MCPTool &makeConfigSetTool() {
  // Built once, on the first call. The description, the cli list and the section enum all come
  // from configSections in its order, so a row added there shows up in all three.
  static const MCPTool tool = [] {
    std::string description =
        "Change settings of a VM or template, one section at a time: give 'section' and a "
        "'settings' object. Most settings apply when the VM next starts. Use vm_config_get "
        "settings_schema for every key, type and allowed value. Sections and keys:";
    std::vector<std::string> cli, names;
    for (const MCPConfigSection &s : configSections()) {
      description += "\n" + describeSectionKeys(s);
      cli.push_back("config " + s.cli);
      // A section with vmOnly set contributes only its config form.
      if (!s.vmOnly)
        cli.push_back("template config " + s.cli);
      names.push_back(s.name);
    }
    return MCPTool{
        .name = "vm_config_set",
        .title = "Change VM configuration",
        .description = description,
        .actions = {
            {.name = "set",
             .tier = MCPTier::change,
             .summary = "Change settings of one section.",
             .cli = cli,
             .params = joined(params::vmOrTemplate(),
                              {{.name = "section",
                                .type = MCPParamType::string,
                                .description = "Settings section.",
                                .required = true,
                                .enumValues = names},
                               {.name = "settings",
                                .type = MCPParamType::object,
                                .description = "Settings to change, e.g. {\"cpu\": 4, \"memory\": "
                                               "8192} for section cpu.",
                                .required = true}}),
             .run = runConfigSet},
            {.name = "ha_reset",
             .tier = MCPTier::change,
             .summary = "Clear High Availability's Failed state and restart count (works any "
                        "time).",
             .cli = {"config ha"},
             .params = {params::vm()},
             .run = plainGET("/vm/ha/reset")},
        }};
  }();
  return tool;
}

} // namespace mcp
