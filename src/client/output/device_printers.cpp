/*
 * Prints the Mac's network sources, audio devices and cameras, along with the sound devices and
 * camera currently in use. Each show function fetches a URL via fetchAndPrint and passes the reply
 * to its print function. Each print function starts from listingObject and stops when it yields
 * nothing. The private helpers format device lines, switch lists and the selected name.
 */
#include "client/output/device_printers.hpp"

#include "client/net/performers.hpp"
#include "client/output/listing_reply.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using Value = nlohmann::json;

// "  Speakers  (id)" for a device or camera object.
std::string deviceLine(const Value &device) {
  // A missing name or id shows as "?".
  return "  " + fields::textOr(device, "name", "?") + "  (" + fields::textOr(device, "id", "?") +
         ")";
}

// `first`, then the "name" texts of the objects under `key`, joined with ", ".
std::string switchList(const Value &object, std::string_view key, std::string first) {
  // Items with no text "name" are skipped, and `first` is always kept: "default" with names "A"
  // and "B" gives "default, A, B".
  if (const Value *items = fields::arrayOf(object, key, fields::isObject))
    for (const Value &item : *items)
      if (auto name = fields::string(item, "name"))
        first += ", " + *name;
  return first;
}

// The selected device, or `fallback` when none is chosen (empty or absent).
std::string selectedOr(const Value &object, std::string fallback) {
  // An empty selectedName counts as no choice, the same as an absent one.
  std::string selected = fields::textOr(object, "selectedName", "");
  return selected.empty() ? fallback : selected;
}

} // namespace

void showNetworkSources(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printNetworkSources);
}

void printNetworkSources(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  const Value *sources = fields::arrayOf(*object, "sources", fields::isText);
  // A "sources" value that is not an array of texts makes the raw body print.
  if (sources == nullptr) {
    printLine(bodyText(reply));
    return;
  }
  printLine("\nAvailable network sources:\n");
  // Numbering starts at 0: the first source prints as "  0. " followed by its name.
  size_t position = 0;
  for (const Value &source : *sources)
    printLine("  " + std::to_string(position++) + ". " + source.get<std::string>());
  printLine("");
}

void showAudioDevices(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printAudioDevices);
}

void printAudioDevices(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  // Outputs and then inputs go through the same layout, each with its own heading and default key.
  for (auto [key, heading, defaultKey] :
       {std::tuple{"outputs", "The Mac's outputs", "defaultOutput"},
        {"inputs", "The Mac's microphones", "defaultInput"}}) {
    printLine(std::string("\n") + heading + ":\n");
    const Value *devices = fields::arrayOf(*object, key, fields::isObject);
    // A missing array and an empty one both print "None connected".
    if (devices == nullptr || devices->empty())
      printLine("  None connected");
    else
      for (const Value &device : *devices)
        printLine(deviceLine(device));
    // The default line appears only when the key holds a text.
    if (auto fallback = fields::string(*object, defaultKey))
      printLine("\n  Mac's default now: " + *fallback);
  }
  printLine("");
}

void showCameras(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printCameras);
}

void printCameras(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  const Value *cameras = fields::arrayOf(*object, "cameras", fields::isObject);
  // A missing "cameras" array prints the raw body, while an empty one gets its own message.
  if (cameras == nullptr) {
    printLine(bodyText(reply));
    return;
  }
  if (cameras->empty()) {
    printLine("\nNo cameras are connected to the Mac.\n");
    return;
  }
  printLine("\nThe Mac's cameras:\n");
  for (const Value &camera : *cameras)
    printLine(deviceLine(camera));
  if (auto preferred = fields::string(*object, "preferred"))
    printLine("\nPreferred camera now: " + *preferred);
  printLine("");
}

void showCurrentSoundDevices(const std::string &url, const std::string &token,
                             std::string_view format) {
  fetchAndPrint(url, token, format, printCurrentSoundDevices);
}

void printCurrentSoundDevices(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  printLine("");
  for (auto [key, label, fallback] : {std::tuple{"output", "Output", "Mac's Default Output"},
                                      {"input", "Microphone", "Mac's Default Microphone"}}) {
    // A direction that is absent or not an object is skipped with no line printed.
    const Value *direction = json::member(*object, key);
    if (direction == nullptr || !direction->is_object())
      continue;
    // The label is padded to 20 graphemes: "  Microphone in use" has 19, so it gets one space.
    printLine(text::padGraphemes(std::string("  ") + label + " in use", 20) + " : " +
              selectedOr(*direction, fallback));
    if (auto current = fields::string(*direction, "default"))
      printLine("  Mac's default now    : " + *current);
    printLine("  Can switch to        : " + switchList(*direction, "devices", "default"));
    printLine("");
  }
}

void showCurrentCamera(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printCurrentCamera);
}

void printCurrentCamera(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  printLine("");
  // With no selection, the Mac's preferred camera is named as the one in use.
  printLine("  Camera in use : " + selectedOr(*object, "Mac's Preferred Camera"));
  if (auto preferred = fields::string(*object, "preferred"))
    printLine("  Preferred now : " + *preferred);
  // "preferred" always comes first, followed by the camera names.
  printLine("  Can switch to : " + switchList(*object, "cameras", "preferred"));
  printLine("");
}
