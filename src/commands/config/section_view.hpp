#pragma once
// The read-only view of one section of a VM's or template's whole settings record
// (`config info <section> <name>`): the fixed table of sections and their label rows, and
// the rendering of configuration values.

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"
#include "commands/config/target.hpp"

struct ConfigSectionRow {
  std::string_view key; // "cpu", or "rosetta.enable" for the field of a nested object
  std::string_view label;
};

struct ConfigSection {
  std::string_view name; // matched exactly, case-sensitive
  std::vector<ConfigSectionRow> rows;
  bool vmOnly = false; // left out of the template command's help; still shown if asked for
};

// The 15 sections in the order of the `<section>` help.
const std::vector<ConfigSection> &configSectionTable();

// A row whose value is a device name shown only when its device id is set.
struct DeviceFallback {
  std::string_view rowKey;
  std::string_view idKey;
  std::string_view fallback; // shown when the id is missing, not a text or empty
};
const std::vector<DeviceFallback> &deviceFallbackTable();

// "HD Audio" for hda, "USB Audio" for usb, any other value as it is.
std::string soundCardName(const std::string &value);

// The value at `key` of `object` for a label row: "-" when missing, null, an empty text, a
// fraction, an out-of-range number or an object; booleans as true/false; arrays joined ", ".
std::string formatConfigValue(std::string_view key, const nlohmann::json &object);

// "Section: general|cpu|…", the sections a command on `target` names in its help.
std::string sectionArgumentHelp(Target target);

// Prints one section of a full-configuration answer (or, with the format "json", the whole
// body); an unknown section is reported on standard output with the names it could be.
void printConfigSection(const http::Reply &reply, std::string_view format,
                        std::string_view section);

// GET `url` and print the answer with printConfigSection.
void showConfigSection(const std::string &url, const std::string &token, std::string_view section,
                       std::string_view format);
