#include <gtest/gtest.h>

#include "commands/vm/resources.hpp"

namespace {

TEST(FormatMemorySize, PowersOf1024WithOneDecimal) {
  const struct {
    std::optional<std::uint64_t> bytes;
    const char *expected;
  } rows[] = {
      {std::nullopt, "Unavailable"},
      {0, "0 B"},
      {512, "512 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1048575, "1024.0 KiB"}, // 1023.999 stays in KiB
      {1048576, "1.0 MiB"},
      {1073741824, "1.0 GiB"},
      {1610612736, "1.5 GiB"},
      {1099511627776, "1.0 TiB"},
      {1125899906842624, "1024.0 TiB"}, // no unit above TiB
      {UINT64_MAX, "16777216.0 TiB"},
  };
  for (const auto &row : rows)
    EXPECT_EQ(formatMemorySize(row.bytes), row.expected) << row.expected;
}

nlohmann::json sample() {
  return nlohmann::json::parse(
      R"({"result":"success","name":"vm1","sampledAt":"2026-03-01T10:15:30Z",
    "sample":{"sequence":18446744073709551615,"cpuCount":2,"memoryTotalBytes":18446744073709551615,
              "memoryUsedBytes":18446744073709551614,"swapUsedBytes":null,"extra":[1]}})");
}

TEST(DecodeGuestResources, UnsignedFieldsAreExactAndOptionalsMayBeMissingOrNull) {
  auto decoded = decodeGuestResources(sample());
  ASSERT_TRUE(std::holds_alternative<GuestResources>(decoded));
  const auto &r = std::get<GuestResources>(decoded);
  EXPECT_EQ(r.name, "vm1");
  EXPECT_EQ(r.sample.sequence, UINT64_MAX);
  EXPECT_EQ(r.sample.memoryTotalBytes, UINT64_MAX);
  EXPECT_EQ(r.sample.memoryUsedBytes, UINT64_MAX - 1);
  EXPECT_EQ(r.sample.cpuCount, 2);
  EXPECT_FALSE(r.sample.cpuPercent || r.sample.memoryAvailableBytes || r.sample.swapUsedBytes);
}

TEST(DecodeGuestResources, WholeValuedFloatsDecodeAsIntegers) {
  nlohmann::json body = sample();
  body["sample"]["cpuCount"] = 4.0;
  body["sample"]["memoryTotalBytes"] = 1.073741824e9;
  body["sample"]["memoryUsedBytes"] = 0x1p63; // past the signed range, within the unsigned
  body["sample"]["swapUsedBytes"] = -0.0;
  auto decoded = decodeGuestResources(body);
  ASSERT_TRUE(std::holds_alternative<GuestResources>(decoded));
  const auto &s = std::get<GuestResources>(decoded).sample;
  EXPECT_EQ(s.cpuCount, 4);
  EXPECT_EQ(s.memoryTotalBytes, 1073741824u);
  EXPECT_EQ(s.memoryUsedBytes, 9223372036854775808u);
  EXPECT_EQ(s.swapUsedBytes, 0u);
}

TEST(DecodeGuestResources, NamesTheFieldThatFails) {
  const struct {
    const char *pointer;
    nlohmann::json value; // null: remove the key
    const char *expected;
  } rows[] = {
      {"/name", nullptr, "No value for the key \"name\"."},
      {"/sampledAt", 5, "The value of \"sampledAt\" is not a text."},
      {"/sample", "x", "The value of \"sample\" is not an object."},
      {"/sample/cpuCount", 2.5, "The value of \"sample.cpuCount\" is not a 64-bit integer."},
      {"/sample/memoryUsedBytes", -1,
       "The value of \"sample.memoryUsedBytes\" is not an unsigned 64-bit integer."},
      {"/sample/memoryTotalBytes", 1.5,
       "The value of \"sample.memoryTotalBytes\" is not an unsigned 64-bit integer."},
      {"/sample/memoryTotalBytes", 1.8446744073709552e19,
       "The value of \"sample.memoryTotalBytes\" is not an unsigned 64-bit integer."},
      {"/sample/cpuCount", 9.3e18, "The value of \"sample.cpuCount\" is not a 64-bit integer."},
      {"/sample/swapUsedBytes", -2.0,
       "The value of \"sample.swapUsedBytes\" is not an unsigned 64-bit integer."},
      {"/sample/cpuPercent", true, "The value of \"sample.cpuPercent\" is not a number."},
      {"/sample/sequence", nullptr, "No value for the key \"sample.sequence\"."},
  };
  for (const auto &row : rows) {
    nlohmann::json body = sample();
    nlohmann::json::json_pointer pointer(row.pointer);
    if (row.value.is_null())
      body[pointer.parent_pointer()].erase(pointer.back());
    else
      body[pointer] = row.value;
    auto decoded = decodeGuestResources(body);
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << row.pointer;
    EXPECT_EQ(std::get<std::string>(decoded), row.expected);
  }
}

} // namespace
