/*
 * Runs runDeviceRemoval against a local TestServer. Each call sends a GET to the given removal
 * path, with the target item first (name= for a VM, template= for a template) and the device
 * second, both percent-encoded, and the token in X-Auth-Token. After the request it prints a
 * success line and then the server's message. A port that cannot form a URL is refused as a
 * ValidationError.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "commands/config/config.hpp"
#include "test_server.hpp"

namespace {

TEST(DeviceRemoval, SendsTheTargetItemThenTheDevice) {
  // The handler may be called from server threads, so the recorded lines are guarded by this
  // mutex.
  std::mutex mutex;
  std::vector<std::string> lines; // request lines in order
  TestServer server([&](const std::string &request) {
    // Only the request line (method, path with query, protocol) is kept, for the order check at
    // the end.
    std::string line = request.substr(0, request.find("\r\n"));
    EXPECT_NE(request.find("\r\nX-Auth-Token: tok\r\n"), std::string::npos) << request;
    std::lock_guard guard(mutex);
    lines.push_back(line);
    // The token-info request gets a server type, and every other request gets a success body whose
    // message is printed.
    if (line.starts_with("GET /api/token-info"))
      return TestServer::answer(200, R"({"type":"server"})");
    return TestServer::answer(200, R"({"result":"success","message":"Removed"})");
  });
  RemoteOptions remote;
  remote.server = "127.0.0.1";
  remote.port = server.port();
  remote.token = "tok";

  testing::internal::CaptureStdout();
  runDeviceRemoval(Target::VM, remote, "vm 1", "disk", "Disk 2", "/vm/disk/remove");
  // In the expected lines, a token-info request comes only before this template removal, not
  // before the VM one.
  runDeviceRemoval(Target::Template, remote, "Ubuntu base", "cd", "a&b", "/vm/cd/remove");
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out, "Request completed successfully.\nRemoved\n"
                 "Request completed successfully.\nRemoved\n");
  // Spaces become %20 and '&' becomes %26, so a device name such as "a&b" stays one query value.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "GET /vm/disk/remove?name=vm%201&disk=Disk%202 HTTP/1.1",
                       "GET /api/token-info HTTP/1.1",
                       "GET /vm/cd/remove?template=Ubuntu%20base&cd=a%26b HTTP/1.1",
                   }));
}

TEST(DeviceRemoval, AURLThatCannotBeBuiltIsAValidationError) {
  RemoteOptions remote;
  remote.server = "127.0.0.1";
  // -1 cannot form a URL, so the call throws before any request is sent, and this test needs no
  // server.
  remote.port = -1;
  remote.token = "tok";
  try {
    runDeviceRemoval(Target::VM, remote, "vm1", "nbd", "nbd0", "/vm/nbd/remove");
    ADD_FAILURE() << "no error";
  } catch (const cli::ValidationError &e) {
    EXPECT_STREQ(e.what(), "Failed to construct API URL");
  }
}

} // namespace
