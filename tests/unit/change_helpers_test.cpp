// The change helpers against a local HTTP server: the requests they send and
// what they print.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.hpp"
#include "client/change_helpers.hpp"
#include "test_server.hpp"

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;
using Reply = TestServer::Reply;

// Every helper call in these tests sends this token, which the x-auth-token header checks below
// expect.
ResolvedConfig configFor(const TestServer &server) { return remoteConfig(server, "tok-123"); }

// Runs `f` and returns what it printed on standard output.
std::string printed(const std::function<void()> &f) {
  // Flushing first keeps anything already buffered on stdout out of the capture.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  // On a throw the capture is still ended, so the next capture can begin, and the exception goes
  // on to the caller, such as validationError.
  try {
    f();
  } catch (...) {
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    throw;
  }
  // Flush again so everything f wrote through stdio is in the captured stream before it is read.
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The message of the validation error `f` throws, or nothing.
std::optional<std::string> validationError(const std::function<void()> &f) {
  // Output is captured here too, so printing before a throw stays out of the test log; any
  // exception other than cli::ValidationError passes through and fails the test.
  try {
    printed(f);
  } catch (const cli::ValidationError &e) {
    return e.what();
  }
  return std::nullopt;
}

// The patch endpoint's success reply; savedOut is what a helper prints for it: the fixed success
// line, then the reply's message.
const Reply saved{200, R"({"result":"success","message":"Saved"})"};
const std::string savedOut = "Request completed successfully.\nSaved\n";

// --- patchVM ------------------------------------------------------------------

TEST(PatchVM, EmptyChangeSetIsRefusedBeforeAnyRequest) {
  // No reply is registered, and the empty request list shows the empty change set is refused
  // before the server is contacted.
  TestServer server;
  EXPECT_EQ(validationError([&] { patchVM("name", "vm1", configFor(server), {}); }),
            "Specify at least one option to change.");
  EXPECT_TRUE(server.requests().empty());
}

TEST(PatchVM, TargetItemComesFirstAndTheAnswerIsPrinted) {
  TestServer server;
  server.reply("/vm/patch", saved);
  std::string out = printed([&] {
    // The query must hold the target's kind and name first, then the changes in the order given,
    // with the space, '+', '/' and '=' compared as typed.
    patchVM("template", "Ubuntu base", configFor(server),
            {{"cpu", "4"}, {"secPasswordHash", "a+b/c="}});
  });
  EXPECT_EQ(out, savedOut);
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // A patch goes out as a GET carrying the changes in its query.
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/vm/patch");
  EXPECT_EQ(requests[0].query,
            (Query{{"template", "Ubuntu base"}, {"cpu", "4"}, {"secPasswordHash", "a+b/c="}}));
  EXPECT_EQ(requests[0].headers["x-auth-token"], "tok-123");
}

TEST(PatchVM, UnbuildableURLIsAValidationError) {
  TestServer server;
  ResolvedConfig config = configFor(server);
  // A negative port leaves no URL to build, which the helper reports as a validation error.
  config.port = -1;
  EXPECT_EQ(validationError([&] {
              patchVM("name", "vm1", config, {{"cpu", "2"}});
            }),
            "Failed to construct API URL");
}

// --- fetchInstallationID -------------------------------------------------------

TEST(InstallationID, TextIdIsTakenWhateverTheStatus) {
  struct Row {
    Reply reply;
    std::optional<std::string> id; // nothing: the validation error
  };
  // Only a string installationId is taken: status 500 with one still yields it and an empty string
  // is a valid id, while a number, a missing key, an array, non-JSON, an empty body and a
  // transport failure all end in the same validation error.
  const Row rows[] = {
      {{200, R"({"installationId":"B5E1-42","other":1})"}, "B5E1-42"},
      {{500, R"({"installationId":"B5E1-42"})"}, "B5E1-42"},
      {{200, R"({"installationId":""})"}, ""},
      {{200, R"({"installationId":42})"}, std::nullopt},
      {{200, R"({})"}, std::nullopt},
      {{200, R"(["installationId"])"}, std::nullopt},
      {{200, "not json"}, std::nullopt},
      {{200, ""}, std::nullopt},
      {{200, "", true}, std::nullopt},
  };
  for (const auto &row : rows) {
    // All rows run in one test, so each failure is labelled with its row's body.
    SCOPED_TRACE(row.reply.body);
    // A fresh server per row keeps each request list to that row's single request.
    TestServer server;
    server.reply("/api/installation-id", row.reply);
    std::string id;
    auto error = validationError([&] { id = fetchInstallationID(configFor(server)); });
    if (row.id) {
      EXPECT_EQ(error, std::nullopt);
      EXPECT_EQ(id, *row.id);
    } else {
      EXPECT_EQ(error, "Failed to fetch installation ID from server.");
    }
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The id is fetched with no query string at all.
    EXPECT_EQ(requests[0].rawQuery, "");
    EXPECT_EQ(requests[0].headers["x-auth-token"], "tok-123");
  }
}

// --- printListResponse ---------------------------------------------------------

http::Reply replyWith(std::optional<std::string> body, long status = 200) {
  // Builds a reply with the given status and body; nullopt gives a reply without a body.
  http::Reply r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

TEST(ListResponse, DecidesBetweenFailureBodyErrorRowsAndNone) {
  struct Row {
    http::Reply reply;
    std::string format;
    std::string out;
    int rows;  // elements handed to the row printer, -1: not called
    bool hook; // after-rows hook called
  };
  // A reply holding only a transport error, with no status or body set.
  http::Reply transport;
  transport.error = http::TransportError{http::ErrorKind::CannotConnect, "refused"};
  const std::string two = R"({"disks":[{"id":"a"},{"id":"b"}],"flatten":1})";
  // Read together, the rows give an order of checks: a body that is not a JSON object prints the
  // decode failure in either format; in JSON format any other body is printed as it came; in text
  // an exact "error" result with a text message prints that message, a status of 300 or above
  // prints the HTTP line with the message or else the body, and otherwise a non-empty array of
  // objects under the key goes to the row printer while anything else prints (none).
  const Row rows[] = {
      {replyWith(two), "text", "", 2, true},
      // A failed request that is no error result prints the HTTP error line, never rows or
      // "(none)"; in JSON format the body as it came.
      {replyWith(two, 500), "text", "❌ HTTP 500: " + two + "\n", -1, false},
      {replyWith(R"({"error":"Unauthorized"})", 401), "text",
       "❌ HTTP 401: {\"error\":\"Unauthorized\"}\n", -1, false},
      {replyWith(R"({"message":"Server down","disks":[]})", 503), "text",
       "❌ HTTP 503: Server down\n", -1, false},
      {replyWith(R"({"disks":[]})", 300), "text", "❌ HTTP 300: {\"disks\":[]}\n", -1, false},
      {replyWith(R"({"disks":[]})", 299), "text", "(none)\n", -1, true},
      {replyWith(two, 500), "json", two + "\n", -1, false},
      {replyWith(R"({"disks":[]})"), "text", "(none)\n", -1, true},
      {replyWith(R"({"other":[{"id":"a"}]})"), "text", "(none)\n", -1, true},
      {replyWith(R"({"disks":[{"id":"a"},"b"]})"), "text", "(none)\n", -1, true},
      {replyWith(R"({"result":"error","message":"VM not found"})", 404), "text", "❌ VM not found\n",
       -1, false},
      // An error result without a text message is an ordinary reply.
      {replyWith(R"({"result":"error","disks":[{"id":"a"}]})"), "text", "", 1, true},
      {replyWith(R"({"result":"Error","message":"x"})"), "text", "(none)\n", -1, true},
      {replyWith(two), "json", two + "\n", -1, false},
      {replyWith(R"({"result":"error","message":"VM not found"})"), "json",
       "{\"result\":\"error\",\"message\":\"VM not found\"}\n", -1, false},
      // Checked first, in either format.
      {replyWith("[1,2]"), "json", "❌ Failed to decode response\n", -1, false},
      {replyWith("<html>"), "text", "❌ Failed to decode response\n", -1, false},
      {replyWith(""), "text", "❌ Failed to decode response\n", -1, false},
      {replyWith(std::nullopt), "json", "❌ Failed to decode response\n", -1, false},
      {transport, "text", "❌ Failed to decode response\n", -1, false},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.reply.body.value_or("<none>") + " " + row.format);
    // -1 and false are what a row expects when the printer or the hook is never called; the hook
    // runs after rows or (none) in text, never on a failure or in JSON format.
    int handed = -1;
    bool hooked = false;
    std::string out = printed([&] {
      // The row printer records how many elements it was handed; the hook records whether it got
      // the whole reply as an object.
      printListResponse(
          row.reply, row.format, "disks",
          [&](const nlohmann::json &r) { handed = static_cast<int>(r.size()); },
          [&](const nlohmann::json &whole) { hooked = whole.is_object(); });
    });
    EXPECT_EQ(out, row.out);
    EXPECT_EQ(handed, row.rows);
    EXPECT_EQ(hooked, row.hook);
  }
  // Without a hook nothing more happens.
  EXPECT_EQ(printed([] { printListResponse(replyWith("{}"), "text", "k", {}, {}); }), "(none)\n");
}

// --- editWebhookURLs -------------------------------------------------------------

struct WebhookEdit {
  // The URLs to add and remove and the clear and list flags, in the order editWebhookURLs takes
  // them.
  std::optional<std::string> add, remove;
  bool clear = false, list = false;
};

struct WebhookRow {
  // Names the row in the failure trace; read is the reply to the configuration read.
  const char *what;
  Reply read;
  WebhookEdit edit;
  std::optional<std::string> written; // the webhookUrls value, or no patch
  std::string out;
};

// A stored configuration with two URLs, the starting list of most rows.
const char *twoStored =
    R"({"name":"vm1","webhookUrls":["https://a.example/h","https://b.example/h"]})";

TEST(WebhookURLs, ReadChangeAndWriteBack) {
  // The written value is the array as sent, with each '/' escaped as '\/'; the rows show adding an
  // existing or empty URL changes nothing, remove drops every copy, clear empties the list before
  // add and then remove apply, and with no edit given the list is still written back.
  const WebhookRow rows[] = {
      {"add",
       {200, twoStored},
       {"https://c.example/x?y=1&z", {}, false, false},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h","https:\/\/c.example\/x?y=1&z"])",
       savedOut},
      {"add existing",
       {200, twoStored},
       {"https://b.example/h", {}, false, false},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h"])",
       savedOut},
      {"add empty",
       {200, twoStored},
       {"", {}, false, false},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h"])",
       savedOut},
      {"nothing given writes back",
       {200, twoStored},
       {},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h"])",
       savedOut},
      {"remove all copies",
       {200, R"({"webhookUrls":["https://a/1","https://b/2","https://a/1"]})"},
       {{}, "https://a/1", false, false},
       R"(["https:\/\/b\/2"])",
       savedOut},
      {"remove absent",
       {200, twoStored},
       {{}, "https://z/", false, false},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h"])",
       savedOut},
      {"clear and add",
       {200, twoStored},
       {"https://n/", {}, true, false},
       R"(["https:\/\/n\/"])",
       savedOut},
      {"add and remove the same",
       {200, twoStored},
       {"https://n/", "https://n/", false, false},
       R"(["https:\/\/a.example\/h","https:\/\/b.example\/h"])",
       savedOut},
      {"clear and remove",
       {200, twoStored},
       {{}, "https://a.example/h", true, false},
       "[]",
       savedOut},
      // A configuration without a list, or with a null one, has an empty list.
      {"no list stored",
       {200, R"({"name":"vm1"})"},
       {"https://n/", {}, false, false},
       R"(["https:\/\/n\/"])",
       savedOut},
      {"null list stored",
       {200, R"({"name":"vm1","webhookUrls":null})"},
       {"https://n/", {}, false, false},
       R"(["https:\/\/n\/"])",
       savedOut},
      {"null list in list mode",
       {200, R"({"webhookUrls":null})"},
       {{}, {}, false, true},
       std::nullopt,
       "(none)\n"},
      {"list",
       {200, twoStored},
       {"https://n/", {}, true, true},
       std::nullopt,
       "https://a.example/h\nhttps://b.example/h\n"},
      {"list empty",
       {200, R"({"webhookUrls":[]})"},
       {{}, {}, false, true},
       std::nullopt,
       "(none)\n"},
      // A failed read leaves the stored list unknown: nothing is written over it.
      {"read refused",
       {404, R"({"result":"error","message":"VM not found"})"},
       {"https://n/", {}, false, false},
       std::nullopt,
       "❌ HTTP 404: VM not found\n"},
      {"read error result",
       {200, R"({"result":"error","message":"VM is locked"})"},
       {{}, "https://a/", false, false},
       std::nullopt,
       "Request errored.\nVM is locked\n"},
      {"read not an object",
       {200, "<html>oops</html>"},
       {"https://n/", {}, false, false},
       std::nullopt,
       "❌ Failed to decode response\n"},
      {"read an array",
       {200, R"(["https://a/"])"},
       {{}, {}, false, true},
       std::nullopt,
       "❌ Failed to decode response\n"},
      {"read empty body",
       {200, ""},
       {"https://n/", {}, false, false},
       std::nullopt,
       "❌ Failed to decode response\n"},
      // A stored list that is not an array of texts cannot be rebuilt without losing entries.
      {"stored list malformed",
       {200, R"({"webhookUrls":["https://a/",7]})"},
       {"https://n/", {}, false, false},
       std::nullopt,
       "❌ Failed to decode response\n"},
      {"stored list not an array",
       {200, R"({"webhookUrls":"https://a/"})"},
       {{}, "https://a/", false, false},
       std::nullopt,
       "❌ Failed to decode response\n"},
      // A list that cannot be read is reported alike when listed: never shown as no list.
      {"stored list malformed in list mode",
       {200, R"({"webhookUrls":{"a":"https://a/"}})"},
       {{}, {}, false, true},
       std::nullopt,
       "❌ Failed to decode response\n"},
      {"stored list holding a non-text in list mode",
       {200, R"({"webhookUrls":["https://a/",7]})"},
       {{}, {}, true, true},
       std::nullopt,
       "❌ Failed to decode response\n"},
      {"stored list malformed with clear",
       {200, R"({"webhookUrls":[null]})"},
       {{}, {}, true, false},
       "[]",
       savedOut},
      {"read failed in list mode",
       {500, "boom"},
       {{}, {}, false, true},
       std::nullopt,
       "❌ HTTP 500: boom\n"},
      // With --clear the stored list does not matter.
      {"read failed with clear",
       {500, "boom"},
       {"https://n/", {}, true, false},
       R"(["https:\/\/n\/"])",
       savedOut},
  };
  // In list mode the stored list is printed and no patch is sent, even with edits given; a failed
  // or unreadable read blocks the write unless clear is given, whose result does not need the
  // stored list.
  for (const auto &row : rows) {
    SCOPED_TRACE(row.what);
    TestServer server;
    // One reply for the read and one for the patch; rows that write nothing must leave the patch
    // route unrequested.
    server.reply("/vm/full-config", row.read).reply("/vm/patch", saved);
    std::string out = printed([&] {
      editWebhookURLs("name", "vm1", configFor(server), row.edit.add, row.edit.remove,
                      row.edit.clear, row.edit.list);
    });
    EXPECT_EQ(out, row.out);
    auto requests = server.requests();
    ASSERT_GE(requests.size(), 1u);
    // The read always comes first, to the VM's configuration path keyed by name.
    EXPECT_EQ(requests[0].path, "/vm/full-config");
    EXPECT_EQ(requests[0].query, (Query{{"name", "vm1"}}));
    // A row with a written value expects exactly one patch after the read, carrying the new list
    // under webhookUrls; otherwise the read stays the only request.
    if (row.written) {
      ASSERT_EQ(requests.size(), 2u);
      EXPECT_EQ(requests[1].path, "/vm/patch");
      EXPECT_EQ(requests[1].query, (Query{{"name", "vm1"}, {"webhookUrls", *row.written}}));
      EXPECT_EQ(requests[1].headers["x-auth-token"], "tok-123");
    } else {
      EXPECT_EQ(requests.size(), 1u);
    }
  }
}

TEST(WebhookURLs, TransportFailureOfTheReadWritesNothing) {
  TestServer server;
  // The third field makes the read fail in transport; only the prefix of the API error line is
  // checked, since the rest comes from the failure.
  server.reply("/vm/full-config", {200, "", true});
  std::string out = printed([&] {
    editWebhookURLs("name", "vm1", configFor(server), "https://n/", std::nullopt, false, false);
  });
  EXPECT_EQ(out.rfind("❌ API error: ", 0), 0u) << out;
  // Only the read was requested: no patch follows a failed read.
  EXPECT_EQ(server.paths(), (std::vector<std::string>{"/vm/full-config"}));
}

TEST(WebhookURLs, TemplatesUseTheirOwnPathAndKey) {
  TestServer server;
  // Templates read from their own configuration path and use the template key in both the read and
  // the patch.
  server.reply("/vm/template/full-config", {200, R"({"webhookUrls":["https://t/"]})"})
      .reply("/vm/patch", saved);
  printed([&] {
    editWebhookURLs("template", "Ubuntu base", configFor(server), std::nullopt, "https://t/", false,
                    false);
  });
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].path, "/vm/template/full-config");
  EXPECT_EQ(requests[0].query, (Query{{"template", "Ubuntu base"}}));
  // Removing the only stored URL writes an empty array.
  EXPECT_EQ(requests[1].query, (Query{{"template", "Ubuntu base"}, {"webhookUrls", "[]"}}));
}

TEST(WebhookURLs, UnbuildableReadURLIsAValidationError) {
  TestServer server;
  ResolvedConfig config = configFor(server);
  // The port leaves no read URL to build, so the helper throws before any request, as the empty
  // request list confirms.
  config.port = -1;
  EXPECT_EQ(validationError([&] {
              editWebhookURLs("name", "vm1", config, "https://n/", std::nullopt, false, false);
            }),
            "Failed to construct API URL");
  EXPECT_TRUE(server.requests().empty());
}

} // namespace
