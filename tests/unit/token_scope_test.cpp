/*
 * Checks when a token may run a command that needs an extended permission. decodeTokenInfo reads
 * the token-info answer, and extendedPermissionRefusal turns it into a refusal message or nothing.
 * requireExtendedPermission asks a server, exits on a refusal, and lets the command go on whenever
 * it cannot tell.
 */
#include <gtest/gtest.h>

#include "client/net/token_scope.hpp"
#include "test_server.hpp"

namespace {

using namespace std::chrono_literals;

// Fails the test when the body does not decode, so each case below exercises the refusal rule
// rather than the decoder.
std::optional<std::string> refusal(const char *permission, const char *body) {
  auto info = decodeTokenInfo(body);
  EXPECT_TRUE(info) << body;
  return info ? extendedPermissionRefusal(permission, *info) : std::nullopt;
}

std::string message(const std::string &vms, const std::string &scope, const std::string &word) {
  return "error: This token is scoped to [" + vms + "] (" + scope + "). The '" + word +
         "' command requires an Admin token scoped to All VMs with the '" + word +
         "' extended permission.";
}

// Only a type of exactly "scoped" is checked, and "vms" is not refused. Such a token passes only
// with scope exactly "admin", "*" among its VM names and the permission set to true. A "*"
// anywhere shows as All VMs, and a missing scope shows as unknown with "?" for the VMs.
TEST(TokenScope, DecidesWhoMayRunTheExtendedCommands) {
  const char *adminTemplates = R"({"type":"scoped","scope":"admin","vmNames":["*"],
                                   "extendedPermissions":{"templates":true}})";
  EXPECT_FALSE(refusal("templates", adminTemplates));
  EXPECT_EQ(refusal("images", adminTemplates), message("All VMs", "admin", "images"));
  EXPECT_FALSE(refusal("images", R"({"type":"server"})"));
  EXPECT_FALSE(refusal("images", R"({"type":"Scoped"})"));
  EXPECT_FALSE(refusal("vms", R"({"type":"scoped"})"));
  EXPECT_EQ(refusal("networks", R"({"type":"scoped","scope":"operator","vmNames":["a","b"]})"),
            message("a, b", "operator", "networks"));
  EXPECT_EQ(refusal("images", R"({"type":"scoped"})"), message("?", "unknown", "images"));
  EXPECT_EQ(refusal("images", R"({"type":"scoped","scope":"Admin","vmNames":["*"],
                                  "extendedPermissions":{"images":true}})"),
            message("All VMs", "Admin", "images"));
  EXPECT_EQ(refusal("images", R"({"type":"scoped","scope":"admin","vmNames":["*"],
                                  "extendedPermissions":{"networks":true}})"),
            message("All VMs", "admin", "images"));
  EXPECT_EQ(refusal("images", R"({"type":"scoped","scope":"admin","vmNames":["a","*"],
                                  "extendedPermissions":{"images":false}})"),
            message("All VMs", "admin", "images"));
  EXPECT_EQ(refusal("templates", R"({"type":"scoped","scope":"admin","vmNames":[]})"),
            message("", "admin", "templates"));
}

// A body decodes only as an object whose known keys have the expected types, so error envelopes
// decode to nothing. A null scope counts as absent, and extra keys are ignored.
TEST(TokenScope, AnswersThatAreNotTokenInformationDecodeToNothing) {
  for (const char *body :
       {"", "oops", "[]", R"({"result":"error","message":"no"})", R"({"type":1})",
        R"({"type":"scoped","vmNames":"*"})", R"({"type":"scoped","vmNames":[1]})",
        R"({"type":"scoped","extendedPermissions":{"images":"yes"}})"})
    EXPECT_FALSE(decodeTokenInfo(body)) << body;
  auto info = decodeTokenInfo(R"({"type":"scoped","scope":null,"extra":{}})");
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->scope);
}

ResolvedConfig at(const TestServer &server) { return remoteConfig(server, "tok"); }

// Each call must return: a reply that is not token information, a 403, and a port of -1 that
// leaves no URL. The request is a GET of the token-info path that carries the token in
// X-Auth-Token.
TEST(TokenScope, PassesWhateverItCannotEstablish) {
  TestServer garbage([](const std::string &) { return TestServer::answer(200, "<html>"); });
  requireExtendedPermission("images", at(garbage));
  EXPECT_NE(garbage.lastRequest().find("GET /api/token-info HTTP/1.1\r\n"), std::string::npos);
  EXPECT_NE(garbage.lastRequest().find("\r\nX-Auth-Token: tok\r\n"), std::string::npos);

  TestServer denied(
      [](const std::string &) { return TestServer::answer(403, R"({"type":"server"})"); });
  requireExtendedPermission("images", at(denied));

  ResolvedConfig noURL = at(denied);
  noURL.port = -1;
  requireExtendedPermission("images", noURL);
}

// When the server gives no answer, the check gives up after about five seconds, and the upper
// bound only catches a much longer wait.
TEST(TokenScope, ASilentServerLetsTheCommandGoOnAfterFiveSeconds) {
  TestServer silent([](const std::string &) { return std::string(); });
  auto start = std::chrono::steady_clock::now();
  requireExtendedPermission("templates", at(silent));
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 4900ms);
  EXPECT_LT(took, 9s);
}

// The threadsafe style runs the statement in a new process, so the server and its thread are
// created there.
TEST(TokenScopeDeathTest, ARefusedTokenEndsTheProcessWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestServer scoped([](const std::string &) {
          return TestServer::answer(200, R"({"type":"scoped","scope":"operator","vmNames":["a"]})");
        });
        requireExtendedPermission("images", at(scoped));
      },
      testing::ExitedWithCode(1), "^error: This token is scoped to \\[a\\] \\(operator\\)\\. ");
}

} // namespace
