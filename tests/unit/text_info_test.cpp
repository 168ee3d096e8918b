/*
 * Checks the text views that print a JSON reply as aligned "Name : value" rows. shown fills an
 * http::Reply with status 200 and the given body, runs one printer with the given format and
 * returns what it wrote to standard output. The tables cover missing and empty values, dropped
 * rows, error bodies, and bodies that are not a flat object of strings.
 */
#include <gtest/gtest.h>

#include "client/output/text_info.hpp"

namespace {

std::string shown(void (*printer)(const http::Reply &, std::string_view), const char *body,
                  const char *format = "text") {
  http::Reply reply;
  reply.status = 200;
  reply.body = body;
  testing::internal::CaptureStdout();
  printer(reply, format);
  return testing::internal::GetCapturedStdout();
}

// As the rows show, a missing value prints "-", while an empty string prints empty, as with IPv6.
// The snapshot view drops rows without a value, including notes "" and live "-", but prints an
// absent live as "No". An error reply with a message prints that message after ❌, while one
// without a message is shown as ordinary data.
TEST(TextInfo, Views) {
  const struct {
    void (*printer)(const http::Reply &, std::string_view);
    const char *body;
    const char *expected;
  } rows[] = {
      // Every row with "-" for what is missing; no checkpoints row; width 15.
      {printTemplateInfo, "{}",
       "\n  Name            : -\n  Source VM       : -\n  OS              : -\n"
       "  Distro          : -\n  CPU             : -\n  Memory          : -\n"
       "  Disks           : -\n  Networks        : -\n  Port Forwarding : -\n"
       "  Headless        : -\n  Auto Start      : -\n  Schedule        : -\n"
       "  Favorite        : -\n  Tag Color       : -\n  Group           : -\n"
       "  Notes           : -\n  Created At      : -\n\n"},
      // Only the live row is left when nothing else has a value.
      {printSnapshotInfo, "{}", "\n  Live : No\n\n"},
      {printSnapshotInfo,
       R"({"name":"daily","notes":"","checkpointBytes":"3000000000","live":"-"})",
       "\n  Name        : daily\n  Checkpoints : 3.0 GB\n\n"},
      {printCheckpointInfo, "{}", "\n\n"},
      {printCheckpointInfo, R"({"name":"c1","restoreResumes":"Yes"})",
       "\n  Name            : c1\n  Restore resumes : Yes\n\n"},
      {printNetworkInfo, R"({"name":"lab","ipv6":""})",
       "\n  Name           : lab\n  Type           : -\n  Enabled        : -\n"
       "  Subnet         : -\n  Mask           : -\n  MTU            : -\n"
       "  IPv6           : \n  IPv6 Prefix    : -\n  Ext. Interface : -\n\n"},
      // A value that is not a text: the body as it came.
      {printNetworkInfo, R"({"name":"lab","mtu":1500})", "{\"name\":\"lab\",\"mtu\":1500}\n"},
      {printTemplateInfo, R"({"result":"error","message":"no such template"})",
       "❌ no such template\n"},
      {printCheckpointInfo, R"({"result":"error","name":"c"})", "\n  Name : c\n\n"},
      {printTemplateInfo, "[1]", "[1]\n"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(shown(row.printer, row.body), row.expected) << row.body;
}

// Any value that is not a positive whole number within range, such as "0", " 7" or twenty nines,
// leaves the Checkpoints row out. "2500000000" bytes shows as "2.5 GB", counted in decimal
// gigabytes.
TEST(TextInfo, CheckpointsRowOnlyForWholePositiveNumbers) {
  for (const char *value : {"0", "-5", "abc", "2.5", " 7", "99999999999999999999"})
    EXPECT_EQ(
        shown(printTemplateInfo, (std::string(R"({"checkpointBytes":")") + value + "\"}").c_str())
            .find("Checkpoints"),
        std::string::npos)
        << value;
  EXPECT_NE(shown(printTemplateInfo, R"({"checkpointBytes":"2500000000"})")
                .find("  Checkpoints     : 2.5 GB\n"),
            std::string::npos);
}

// The json format prints the body followed by a newline, without looking at its values.
TEST(TextInfo, JSONFormatPrintsTheBodyWhateverItHolds) {
  EXPECT_EQ(shown(printNetworkInfo, R"({"mtu":1500})", "json"), "{\"mtu\":1500}\n");
}

} // namespace
