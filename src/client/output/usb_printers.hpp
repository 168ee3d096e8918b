#pragma once
// USB views: a VM's (or template's) stored USB configuration, and the live
// passthrough state of a running VM. Both follow the single-object reply
// handling (label_rows.hpp), HTTP status included.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"

// GET `url` ("/vm/usb/config/list?name=…" or "?template=…"), printed by printUSBConfig.
void showUSBConfig(const std::string &url, const std::string &token, std::string_view format);
// The devices connected when the VM starts and the Mac's devices that could be added.
void printUSBConfig(const http::Reply &reply, std::string_view format);

// GET `url` ("/vm/usb/list?name=…"), printed by printUSBDevices.
void showUSBDevices(const std::string &url, const std::string &token, std::string_view format);
// The Mac's devices that can be attached and the devices attached now.
void printUSBDevices(const http::Reply &reply, std::string_view format);

// "VVVV:PPPP" in upper-case hexadecimal, and " " + the serial number when it has one.
std::string formatUSBDeviceID(const nlohmann::json &device);
