/*
 * Checks how USB passthrough settings are shown. formatUSBDeviceID renders a device's IDs.
 * printUSBConfig prints either the two device sections or the reply's error, chosen by status,
 * body and output format.
 */
#include <gtest/gtest.h>

#include "client/output/usb_printers.hpp"

namespace {

using nlohmann::json;

// IDs are uppercase hex padded to four digits: 1234 gives 04D2 and 65536 gives 10000. A field that
// is not an integer counts as 0, and the serial is added only when it is a non-empty string.
TEST(FormatUSBDeviceID, VendorProductAndSerial) {
  const struct {
    const char *device;
    const char *expected;
  } rows[] = {
      {R"({"vendorID": 1234, "productID": 43981})", "04D2:ABCD"},
      {R"({"vendorID": 1234, "productID": 43981, "serialNumber": "K7"})", "04D2:ABCD K7"},
      {R"({"vendorID": 1234, "productID": 43981, "serialNumber": ""})", "04D2:ABCD"},
      {R"({"vendorID": 1, "productID": 65536, "serialNumber": 7})", "0001:10000"},
      {R"({"vendorID": "1234", "productID": 2.5})", "0000:0000"},
      {R"({})", "0000:0000"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatUSBDeviceID(json::parse(row.device)), row.expected) << row.device;
}

// Runs printer on a reply with that status and body and returns what it wrote to stdout. The flush
// makes sure buffered output arrives before capture ends.
std::string printed(void (*printer)(const http::Reply &, std::string_view), long status,
                    std::optional<std::string> body, std::string_view format = "text") {
  http::Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  testing::internal::CaptureStdout();
  printer(reply, format);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(PrintUSBConfig, Sections) {
  EXPECT_EQ(printed(printUSBConfig, 200,
                    R"({"passthroughEnabled": false, "devices": [], "available": []})"),
            "⚠️  USB Passthrough is off in Halvora's Settings; no devices are connected.\n"
            "Connected when the VM starts:\n  (none)\nPlugged into the Mac:\n  (none)\n");
  // A device without an index or name shows [0] and USB Device. connectAs is matched regardless of
  // case, and storage and configured add "disk" and "(added)".
  EXPECT_EQ(printed(printUSBConfig, 200, R"({"passthroughEnabled": true,
        "devices": [
          {"index": 2, "name": "Disk", "vendorID": 1234, "productID": 43981,
           "serialNumber": "K7", "connected": true, "connectAs": "sata"},
          {"vendorID": 1, "productID": 2, "connectAs": "SATA"}],
        "available": [
          {"index": 5, "name": "Key", "vendorID": 4176, "productID": 1031, "storage": true,
           "configured": true},
          {"index": 6, "name": "Pad", "storage": false}]})"),
            "Connected when the VM starts:\n"
            "  [2] Disk  04D2:ABCD K7  as SATA disk\n"
            "  [0] USB Device  0001:0002  (not plugged in)\n"
            "Plugged into the Mac:\n"
            "  [5] Key  1050:0407  disk  (added)\n"
            "  [6] Pad  0000:0000\n");
}

// An error envelope prints its message, or the body unchanged in json. A non-2xx status is
// prefixed with HTTP and the code. A missing body and status 0 each get their own message.
TEST(PrintUSBConfig, ReplyEnvelope) {
  EXPECT_EQ(printed(printUSBConfig, 200, R"({"result": "error", "message": "Locked"})"),
            "❌ Locked\n");
  EXPECT_EQ(printed(printUSBConfig, 200, R"({"result": "error", "message": "Locked"})", "json"),
            "{\"result\": \"error\", \"message\": \"Locked\"}\n");
  EXPECT_EQ(printed(printUSBConfig, 200, "OK"), "OK\n");
  EXPECT_EQ(printed(printUSBConfig, 404, R"({"message": "VM not found"})"),
            "❌ HTTP 404: VM not found\n");
  EXPECT_EQ(printed(printUSBConfig, 404, "nope", "json"),
            "{\"message\":\"HTTP 404: nope\",\"result\":\"error\"}\n");
  EXPECT_EQ(printed(printUSBConfig, 200, std::nullopt), "❌ Empty response\n");
  EXPECT_EQ(printed(printUSBConfig, 0, std::nullopt), "❌ Invalid HTTP response\n");
}

} // namespace
