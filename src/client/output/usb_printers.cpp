/*
 * Formats the two USB replies as device lists. Both print functions get the object through
 * singleObjectReply, which has already printed and stopped on failures, non-2xx statuses, JSON
 * format and error objects. Each then prints a heading and one line per device for each key.
 * devicesOf, deviceHead and printDevices are shared by both views; only the markers added after
 * each head differ.
 */
#include "client/output/usb_printers.hpp"

#include <cinttypes>
#include <cstdio>

#include "client/net/performers.hpp"
#include "client/output/label_rows.hpp"
#include "client/output/printers.hpp"
#include "client/text/reply_fields.hpp"

namespace {

using Value = nlohmann::json;

// The objects under `key`; an array holding anything else counts as empty.
const Value &devicesOf(const Value &object, std::string_view key) {
  // The fallback is returned by reference, so it must outlive the call; a static empty array does.
  static const Value empty = Value::array();
  const Value *devices = fields::arrayOf(object, key, fields::isObject);
  return devices != nullptr ? *devices : empty;
}

// "  [index] name"
std::string deviceHead(const Value &device) {
  // A missing index shows as "[0]", and a missing name as "USB Device".
  return "  [" + std::to_string(fields::wholeNumber(device, "index").value_or(0)) + "] " +
         fields::textOr(device, "name", "USB Device");
}

// One line per device as `line` makes it, or "  (none)".
template <class Line> void printDevices(const Value &devices, Line line) {
  // A missing key and an array holding a non-object both reach here as empty, so both print
  // "(none)".
  if (devices.empty())
    printLine("  (none)");
  for (const Value &device : devices)
    printLine(line(device));
}

} // namespace

std::string formatUSBDeviceID(const nlohmann::json &device) {
  // 48 bytes hold two 64-bit ids: at most 16 hex digits each, plus the colon and the terminator.
  // For example, vendorID 1452 and productID 5 print "05AC:0005".
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04" PRIX64 ":%04" PRIX64,
                static_cast<uint64_t>(fields::wholeNumber(device, "vendorID").value_or(0)),
                static_cast<uint64_t>(fields::wholeNumber(device, "productID").value_or(0)));
  std::string id = buf;
  std::string serial = fields::textOr(device, "serialNumber", "");
  if (!serial.empty())
    id += " " + serial;
  return id;
}

void showUSBConfig(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printUSBConfig);
}

void printUSBConfig(const http::Reply &reply, std::string_view format) {
  auto object = singleObjectReply(reply, format);
  if (!object)
    return;
  if (json::extractBool(json::member(*object, "passthroughEnabled")) == false)
    printLine("⚠️  USB Passthrough is off in Halvora's Settings; no devices are connected.");
  printLine("Connected when the VM starts:");
  printDevices(devicesOf(*object, "devices"), [](const Value &device) {
    // The SATA marker comes before the plug note. A device whose "connected" is not true is marked
    // as not plugged in.
    return deviceHead(device) + "  " + formatUSBDeviceID(device) +
           (fields::string(device, "connectAs") == "sata" ? "  as SATA disk" : "") +
           (fields::isTrue(device, "connected") ? "" : "  (not plugged in)");
  });
  printLine("Plugged into the Mac:");
  printDevices(devicesOf(*object, "available"), [](const Value &device) {
    // The markers show whether the device is storage and whether it is already in the
    // configuration.
    return deviceHead(device) + "  " + formatUSBDeviceID(device) +
           (fields::isTrue(device, "storage") ? "  disk" : "") +
           (fields::isTrue(device, "configured") ? "  (added)" : "");
  });
}

void showUSBDevices(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printUSBDevices);
}

void printUSBDevices(const http::Reply &reply, std::string_view format) {
  auto object = singleObjectReply(reply, format);
  if (!object)
    return;
  printLine("Available USB devices:");
  // deviceHead itself is passed as the line maker, so these lists show only index and name,
  // without ids.
  printDevices(devicesOf(*object, "available"), deviceHead);
  printLine("Attached to VM:");
  printDevices(devicesOf(*object, "attached"), deviceHead);
}
