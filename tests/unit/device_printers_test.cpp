/*
 * Builds an http::Reply from a status and an optional body, captures what printNetworkSources
 * writes to stdout, and compares the text. A 200 reply whose sources are all strings is listed
 * with zero-based numbers, and the other replies are echoed as they are or turned into a single
 * error line.
 */
#include <gtest/gtest.h>

#include "client/output/device_printers.hpp"

namespace {

std::string printed(long status, std::optional<std::string> body,
                    std::string_view format = "text") {
  http::Reply reply;
  reply.status = status;
  reply.body = std::move(body);
  testing::internal::CaptureStdout();
  printNetworkSources(reply, format);
  // Flushes the C stdio buffer before the capture ends, so text still held in the buffer reaches
  // the captured output.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

TEST(PrintNetworkSources, NumberedFromZero) {
  EXPECT_EQ(printed(200, R"j({"sources": ["NAT", "Bridged (en0)", "Host-only"]})j"),
            "\nAvailable network sources:\n\n  0. NAT\n  1. Bridged (en0)\n  2. Host-only\n\n");
  EXPECT_EQ(printed(200, R"({"sources": []})"), "\nAvailable network sources:\n\n\n");
}

TEST(PrintNetworkSources, AnythingElseIsPrintedAsItIs) {
  // One non-string element makes the whole reply fall back to the raw body instead of a partial
  // list.
  EXPECT_EQ(printed(200, R"({"sources": ["NAT", 1]})"), "{\"sources\": [\"NAT\", 1]}\n");
  EXPECT_EQ(printed(200, "{}"), "{}\n");
  EXPECT_EQ(printed(200, R"({"sources": ["NAT"]})", "json"), "{\"sources\": [\"NAT\"]}\n");
  EXPECT_EQ(printed(500, R"({"result": "error", "message": "No"})"), "❌ No\n");
  EXPECT_EQ(printed(500, "<html>"), "<html>\n");
  // A reply with no body at all prints an error line rather than an empty line.
  EXPECT_EQ(printed(0, std::nullopt), "❌ Empty response\n");
}

} // namespace
