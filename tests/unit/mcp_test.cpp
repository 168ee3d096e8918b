// The MCP server's pure logic: policy, argument checks, results, schemas, query values.

#include <gtest/gtest.h>

#include "client/net/http.hpp"
#include "mcp/api.hpp"
#include "mcp/audit.hpp"
#include "mcp/call.hpp"
#include "mcp/command.hpp"
#include "mcp/listing.hpp"
#include "mcp/results.hpp"
#include "mcp/server.hpp"

using namespace mcp;
using json::Value;

namespace {

// The last member, the VM allowlist, is left empty here. The argument-order test sets it
// afterwards through vmAllowlist.
MCPPolicy policy(MCPMode mode, bool destructive = false, bool admin = false, bool secrets = false) {
  return {mode, destructive, admin, secrets, std::nullopt};
}

// Fields not named in the designated initializer keep their defaults.
MCPAction action(std::string name, MCPTier tier, std::vector<MCPParam> ps = {}) {
  return {.name = std::move(name), .tier = tier, .params = std::move(ps)};
}

// Every parameter built here has the description "D.", which the schema test expects to see with
// suffixes added.
MCPParam param(std::string name, MCPParamType type, bool required = false) {
  return {.name = std::move(name), .type = type, .description = "D.", .required = required};
}

} // namespace

// The rows show that each mode admits its own tier and lower ones, in the order read, operate,
// full. The destructive tier is admitted only by the destructive flag, even in read mode, and the
// admin tier only by the admin flag. The admin flag does not lift change. A required secret
// parameter blocks an action unless secrets are allowed; an optional one does not.
TEST(MCPPolicy, TiersModesAndRequiredSecrets) {
  MCPParam secret = param("password", MCPParamType::string, true);
  secret.secret = true;
  MCPParam optionalSecret = secret;
  optionalSecret.required = false;
  struct Row {
    MCPPolicy policy;
    MCPAction action;
    bool allowed;
  };
  const std::vector<Row> rows = {
      {policy(MCPMode::read), action("a", MCPTier::read), true},
      {policy(MCPMode::read), action("a", MCPTier::operate), false},
      {policy(MCPMode::operate), action("a", MCPTier::operate), true},
      {policy(MCPMode::operate), action("a", MCPTier::change), false},
      {policy(MCPMode::full), action("a", MCPTier::change), true},
      {policy(MCPMode::full), action("a", MCPTier::destructive), false},
      {policy(MCPMode::read, true), action("a", MCPTier::destructive), true},
      {policy(MCPMode::read, false, true), action("a", MCPTier::admin), true},
      {policy(MCPMode::read, false, true), action("a", MCPTier::change), false},
      {policy(MCPMode::full), action("a", MCPTier::change, {secret}), false},
      {policy(MCPMode::full, false, false, true), action("a", MCPTier::change, {secret}), true},
      {policy(MCPMode::full), action("a", MCPTier::change, {optionalSecret}), true},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    // The catalog holds no tools, so the verdict depends only on the policy and the action given.
    const MCPCatalog catalog({}, rows[i].policy);
    EXPECT_EQ(catalog.isActionAllowed(rows[i].action), rows[i].allowed) << "row " << i;
  }
  const MCPCatalog hidden({}, policy(MCPMode::full));
  // Without the secrets flag, an optional secret parameter is hidden, so this action shows no
  // parameters at all.
  EXPECT_TRUE(hidden.visibleParams(action("a", MCPTier::read, {optionalSecret})).empty());
}

// tierFromRaw(5) is out of range and 3 maps to destructive. modeFromRaw matches case-sensitively,
// so "Full" is refused. The readers do not coerce: a string "true" or a number 1 is not a bool, a
// bool is not a number, and a number is not a string.
TEST(MCPModel, TiersModesAndReaders) {
  EXPECT_FALSE(tierFromRaw(5));
  EXPECT_EQ(tierName(*tierFromRaw(3)), "destructive");
  EXPECT_FALSE(modeFromRaw("Full"));
  EXPECT_EQ(modeFromRaw("full"), MCPMode::full);
  MCPArgs args{Value{{"t", "true"}, {"one", 1}, {"b", true}, {"five", 5}}};
  EXPECT_FALSE(args.readBool("t"));
  EXPECT_FALSE(args.readBool("one"));
  EXPECT_FALSE(args.readNumber("b"));
  EXPECT_FALSE(args.readString("five"));
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the exception
  // type. A present but wrong-typed value is reported as "required".
  EXPECT_THROW(
      {
        try {
          args.requireString("five");
        } catch (const MCPToolError &e) {
          EXPECT_EQ(e.message(), "'five' is required.");
          throw;
        }
      },
      MCPToolError);
  // With no content to prepend to, the result holds just the one text item.
  EXPECT_EQ(prependingText("x", {}).content, std::vector<Value>{textItem("x")});
}

// validateArgumentValue converts as well as checks. Strings take numbers as text but not bools,
// and enums match case-insensitively and return the lowercase spelling. Integers take whole
// doubles and trimmed strings with at most one sign; the double 1e15 is refused while the string
// -1000000000000000 is accepted. Numbers are not trimmed and refuse "inf". Embedded NULs fail both
// kinds. Booleans accept words such as Yes, 1 and off, but not padded text or numbers. Comma text
// splits into a trimmed array with empty pieces dropped, and an object must arrive as an object,
// not as text.
TEST(MCPValidation, ValuesAreCheckedAndConverted) {
  MCPParam onOff = param("p", MCPParamType::string);
  onOff.enumValues = std::vector<std::string>{"on", "off"};
  MCPParam whole = param("p", MCPParamType::integer);
  whole.maximum = 100;
  MCPParam number = param("p", MCPParamType::number);
  number.minimum = 0.5;
  const MCPParam text = param("p", MCPParamType::string);
  const MCPParam flag = param("p", MCPParamType::boolean);
  const MCPParam list = param("p", MCPParamType::stringArray);
  const MCPParam object = param("p", MCPParamType::object);
  struct Row {
    // Row keeps a reference, which stays valid because the parameters above live until the end of
    // the test.
    const MCPParam &param;
    Value input;
    std::optional<Value> output; // nothing: refused with `error`
    std::string error;
  };
  const std::vector<Row> rows = {
      {text, 42, "42", ""},
      {text, 1.5, "1.5", ""},
      {text, true, {}, "'p' must be a string."},
      {onOff, "ON", "on", ""},
      {onOff, 1, {}, "'p' must be one of: on, off."},
      {whole, 3, 3, ""},
      {whole, 3.0, 3, ""},
      {whole, " 3 ", 3, ""},
      {whole, "+7", 7, ""},
      {whole, "-7", -7, ""},
      {whole, "+-5", {}, "'p' must be a whole number."},
      {whole, "-+5", {}, "'p' must be a whole number."},
      {whole, "--5", {}, "'p' must be a whole number."},
      {whole, "+", {}, "'p' must be a whole number."},
      {whole, std::string{'5', '\0', '9'}, {}, "'p' must be a whole number."},
      {whole, 3.5, {}, "'p' must be a whole number."},
      {whole, "3.5", {}, "'p' must be a whole number."},
      {whole, true, {}, "'p' must be a whole number."},
      {whole, 1e15, {}, "'p' must be a whole number."},
      {whole, "-1000000000000000", -1000000000000000, ""},
      {whole, "99999999999999999999", {}, "'p' must be a whole number."},
      {whole, 101, {}, "'p' must be at most 100."},
      {number, 0.4, {}, "'p' must be at least 0.5."},
      {number, "2.5", 2.5, ""},
      {number, " 2.5", {}, "'p' must be a number."},
      {number, std::string{'2', '.', '5', '\0', '9'}, {}, "'p' must be a number."},
      {number, "inf", {}, "'p' must be a number."},
      {number, false, {}, "'p' must be a number."},
      {flag, "Yes", true, ""},
      {flag, "1", true, ""},
      {flag, "off", false, ""},
      {flag, " yes", {}, "'p' must be true or false."},
      {flag, 1, {}, "'p' must be true or false."},
      {list, "a, b,,c", Value{"a", "b", "c"}, ""},
      {list, Value::array(), Value::array(), ""},
      {list, Value{"a", 2}, {}, "'p' must be an array of strings."},
      {object, Value::object(), Value::object(), ""},
      {object, "{}", {}, "'p' must be an object."},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    if (rows[i].output) {
      EXPECT_EQ(validateArgumentValue(rows[i].input, rows[i].param), *rows[i].output);
    } else {
      // A refusal must be an MCPToolError. Returning normally is recorded as a failure.
      try {
        validateArgumentValue(rows[i].input, rows[i].param);
        ADD_FAILURE() << "accepted";
      } catch (const MCPToolError &e) {
        EXPECT_EQ(e.message(), rows[i].error);
      }
    }
  }
}

// The VM check trims and folds case, so " DEV " matches "dev". A comma list names several VMs and
// reports the one not allowed. Under an allowlist, empty or comma-only values are refused and
// quoted as given. A null value counts as missing. An unknown argument is answered with the
// visible arguments, which leave out the hidden secret "key", and a supplied secret gets its own
// refusal. A missing required vm is reported even when other arguments are valid.
TEST(MCPValidation, ArgumentsInOrderOfTheChecks) {
  MCPParam vm = param("vm", MCPParamType::string, true);
  vm.vmName = true;
  MCPParam secret = param("key", MCPParamType::string);
  secret.secret = true;
  const MCPAction a = action("act", MCPTier::read, {vm, param("z", MCPParamType::string), secret});
  MCPPolicy p = policy(MCPMode::read);
  p.vmAllowlist = std::set<std::string>{"dev"};
  const MCPCatalog catalog({}, p);
  // Returns the refusal message, or "accepted" when validation passes, so each case can be
  // compared as a single string.
  const auto error = [&](Value args) {
    try {
      validateArguments(catalog, args, a);
    } catch (const MCPToolError &e) {
      return e.message();
    }
    return std::string("accepted");
  };
  EXPECT_EQ(error({{"vm", " DEV "}}), "accepted");
  EXPECT_EQ(error({{"vm", "dev,prod"}}), "VM 'prod' is not in this MCP server's --allow-vm list.");
  // A value that names no VM is refused like a VM that is not allowed.
  EXPECT_EQ(error({{"vm", ",,"}}), "VM ',,' is not in this MCP server's --allow-vm list.");
  EXPECT_EQ(error({{"vm", " , "}}), "VM ' , ' is not in this MCP server's --allow-vm list.");
  EXPECT_EQ(error({{"vm", ""}}), "VM '' is not in this MCP server's --allow-vm list.");
  EXPECT_EQ(error({{"vm", nullptr}}), "'vm' is required for action 'act'.");
  EXPECT_EQ(error({{"vm", "dev"}, {"q", 1}}),
            "Unknown argument 'q' for action 'act'. Valid arguments: vm, z.");
  EXPECT_EQ(error({{"vm", "dev"}, {"key", "k"}}),
            "'key' carries a password or key and is disabled. Start the MCP server with "
            "--allow-secrets, or set it with zemk directly.");
  EXPECT_EQ(error({{"z", "x"}}), "'vm' is required for action 'act'.");
  // An optional argument passed as null is dropped from the checked values rather than kept as
  // null.
  const MCPArgs checked = validateArguments(catalog, {{"vm", "dev"}, {"z", nullptr}}, a);
  EXPECT_EQ(checked.values, (Value{{"vm", "dev"}}));
}

// A 204 with no body becomes "Done.". A JSON object is re-encoded with sorted keys and also
// returned as structured content. The exception is an object holding only result and message with
// result "error" in any case, which yields just the message as an error. In a results array, one
// item reporting success keeps the result from being an error; with none, it is one. A 500 shows
// the message with its trailing dots removed. A 404 adds a hint plus the body, and a 403 with no
// body gets its own hint.
TEST(MCPResults, AnswersBecomeResults) {
  struct Row {
    long status;
    std::string body;
    std::vector<std::string> texts;
    bool isError;
    bool structured;
  };
  const std::vector<Row> rows = {
      {204, "", {"Done."}, false, false},
      {200,
       R"({"result":"success","message":"ok"})",
       {R"({"message":"ok","result":"success"})"},
       false,
       true},
      {200, R"({"result":"Error","message":"No."})", {"No."}, true, false},
      {200,
       R"({"result":"error","message":"No","x":1})",
       {R"({"message":"No","result":"error","x":1})"},
       true,
       true},
      {200,
       R"({"results":[{"result":"SUCCESS"},{"result":"error"}]})",
       {R"({"results":[{"result":"SUCCESS"},{"result":"error"}]})"},
       false,
       true},
      {200,
       R"({"results":[{"name":"a"},{"result":"error"}]})",
       {R"({"results":[{"name":"a"},{"result":"error"}]})"},
       true,
       true},
      {500, R"({"message":"Internal error..."})", {"HTTP 500: Internal error"}, true, false},
      {404,
       R"({"message":"gone","id":1})",
       {"HTTP 404 Not Found: gone. This Halvora version may not support the action, or the name "
        "does not exist.",
        R"({"id":1,"message":"gone"})"},
       true,
       true},
      {403,
       "",
       {"HTTP 403 Forbidden. The token used by this MCP server does not allow this action."},
       true,
       false},
      {200, "\"text\"", {"\"text\""}, false, true},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    const MCPToolResult r = makeResultFromResponse(rows[i].status, rows[i].body);
    std::vector<std::string> texts;
    for (const Value &c : r.content)
      texts.push_back(c["text"]);
    EXPECT_EQ(texts, rows[i].texts);
    EXPECT_EQ(r.isError, rows[i].isError);
    EXPECT_EQ(r.structured.has_value(), rows[i].structured);
  }
  // A top-level JSON value that is not an object is wrapped under "items" for the structured
  // content.
  EXPECT_EQ(*makeResultFromResponse(200, "[1]").structured, (Value{{"items", {1}}}));
}

// The text keeps the first 200000 characters of the encoded body, quotes included, plus a marker,
// while the structured value keeps all 300000. A body of exactly 199998+2 = 200000 characters is
// not cut.
TEST(MCPResults, LongTextsAreCutAndPreviewsBounded) {
  const std::string big = "\"" + std::string(300000, 'a') + "\"";
  const MCPToolResult r = makeResultFromResponse(200, big);
  const std::string text = r.content[0]["text"];
  EXPECT_EQ(text, big.substr(0, 200000) +
                      "\n…[truncated: the response was longer than 200000 characters]");
  EXPECT_EQ((*r.structured)["items"].get<std::string>().size(), 300000u);
  const std::string exact = "\"" + std::string(199998, 'a') + "\"";
  EXPECT_EQ(makeResultFromResponse(200, exact).content[0]["text"], exact);
  // A non-JSON body is previewed by its first 2000 bytes; a cut character becomes U+FFFD.
  const std::string html = std::string(1999, 'x') + "é and more";
  // The preview carries no truncation marker. The two-byte "é" straddles byte 2000, so only its
  // first byte is kept, and that byte is shown as U+FFFD.
  EXPECT_EQ(makeResultFromResponse(200, html).content[0]["text"],
            std::string(1999, 'x') + "\uFFFD");
}

// The keys are matched by exact name, not by the word they contain: Password and encryptedPassword
// are redacted, but sshPrivateKey and newPassword are kept. Values of any type, including numbers
// and objects, become "[redacted]". Presence and policy fields such as hasPassword stay, and
// objects inside arrays are redacted too.
TEST(MCPResults, RedactionKeepsPresenceFlags) {
  const Value in = {{"password", 1},
                    {"Password", "p"},
                    {"encryptedPassword", "e"},
                    {"sshEncryptedPrivateKey", "k"},
                    {"secPasswordHash", "h"},
                    {"privateKey", {{"a", 1}}},
                    {"hasPassword", true},
                    {"hashAlgorithm", "sha"},
                    {"vmHasEncryptedDisk", true},
                    {"passwordPolicy", "x"},
                    {"sshPrivateKey", "kept"},
                    {"newPassword", "kept"},
                    {"list", {{{"password", "p"}}, 2}}};
  const Value out = redactSecrets(in);
  for (const char *k : {"password", "Password", "encryptedPassword", "sshEncryptedPrivateKey",
                        "secPasswordHash", "privateKey"})
    EXPECT_EQ(out[k], "[redacted]") << k;
  for (const char *k : {"hasPassword", "hashAlgorithm", "vmHasEncryptedDisk", "passwordPolicy",
                        "sshPrivateKey", "newPassword"})
    EXPECT_EQ(out[k], in[k]) << k;
  EXPECT_EQ(out["list"], (Value{{{"password", "[redacted]"}}, 2}));
}

// A parameter shared by several actions becomes one schema property. Its type and description come
// from the first action, so it is a string with "D." rather than clone's integer with "Other.",
// and it gains a note listing its actions and the ones that require it. "all", required by every
// allowed action, goes into the top-level required list with no note. Secret parameters and the
// disallowed destructive wipe are left out.
TEST(MCPListing, SchemasFollowTheAllowedActions) {
  MCPParam name = param("name", MCPParamType::string, true);
  MCPParam nameOptional = param("name", MCPParamType::integer);
  nameOptional.description = "Other.";
  MCPParam secret = param("password", MCPParamType::string);
  secret.secret = true;
  const MCPTool tool{.name = "t",
                     .description = "Tool.",
                     .actions = {
                         {.name = "create",
                          .tier = MCPTier::change,
                          .summary = "C.",
                          .params = {name, param("all", MCPParamType::boolean, true), secret}},
                         {.name = "clone",
                          .tier = MCPTier::change,
                          .summary = "K.",
                          .params = {nameOptional, param("all", MCPParamType::boolean, true)}},
                         {.name = "list",
                          .tier = MCPTier::read,
                          .summary = "L.",
                          .params = {param("all", MCPParamType::boolean, true)}},
                         {.name = "wipe", .tier = MCPTier::destructive, .summary = "W."},
                     }};
  const MCPCatalog full({}, policy(MCPMode::full));
  const auto allowed = full.allowedActions(tool);
  EXPECT_EQ(makeToolDescription(tool, allowed),
            "Tool.\n\nActions:\n- create: C.\n- clone: K.\n- list: L.");
  const Value schema = makeInputSchema(full, tool, allowed);
  EXPECT_EQ(schema["required"], (Value{"action", "all"}));
  EXPECT_EQ(schema["properties"]["name"],
            (Value{{"type", "string"},
                   {"description", "D. (actions: create, clone; required for create)"}}));
  EXPECT_EQ(schema["properties"]["all"], (Value{{"type", "boolean"}, {"description", "D."}}));
  EXPECT_FALSE(schema["properties"].contains("password"));
  EXPECT_EQ(schema["properties"]["action"]["enum"], (Value{"create", "clone", "list"}));

  const MCPCatalog read({}, policy(MCPMode::read));
  // Under a read policy only list remains, and the tool is then marked read-only.
  const Value one = *makeToolJSON(read, tool, true);
  EXPECT_EQ(one["description"], "Tool.\n\nActions:\n- list: L.");
  EXPECT_EQ(one["inputSchema"]["properties"]["action"]["enum"], (Value{"list"}));
  EXPECT_EQ(one["annotations"]["readOnlyHint"], true);
  // A tool with no allowed action yields no JSON at all, so it drops out of the listing.
  EXPECT_FALSE(makeToolJSON(read, {.name = "x", .actions = {tool.actions[3]}}, true));
}

// An IPv6 host is bracketed in request URLs but not in the displayed address. Query keys and
// values are percent-encoded, including "+", "&", "=" and each UTF-8 byte of "é". A negative port
// makes URL building throw. A timeout names the address, while other errors prefix their own
// message.
TEST(MCPAPIClient, RequestURLsAndQueryValues) {
  const auto client = [](std::string host, int64_t port, bool secure = false) {
    return MCPAPIClient(ResolvedConfig{host, port, "t", true, secure, false});
  };
  EXPECT_EQ(client("::1", 80).makeRequestURL("/vm/list", {}), "http://[::1]:80/vm/list");
  EXPECT_EQ(client("::1", 80).displayAddress(), "http://::1:80");
  EXPECT_EQ(client("h", 1, true).makeRequestURL("/vm/info", {{"name", "a+b&c=d"}, {"x+", "é"}}),
            "https://h:1/vm/info?name=a%2Bb%26c%3Dd&x%2B=%C3%A9");
  try {
    client("h", -1).makeRequestURL("/vm/list", {});
    ADD_FAILURE();
  } catch (const MCPToolError &e) {
    EXPECT_EQ(e.message(), "Could not build the request URL for /vm/list.");
  }
  EXPECT_EQ(client("h", 1).describeConnectionError({http::ErrorKind::TimedOut, "x"}),
            "Halvora at http://h:1 did not answer in time.");
  EXPECT_EQ(client("h", 1).describeConnectionError({http::ErrorKind::Cancelled, "Stopped."}),
            "Request to Halvora failed: Stopped.");

  MCPParam flagOne = param("p", MCPParamType::boolean);
  flagOne.boolEncoding = MCPBoolEncoding::flagOne;
  // A number is written with a decimal point, 5 as "5.0". An integer keeps all its digits, even
  // beyond double precision.
  EXPECT_EQ(queryValue(param("p", MCPParamType::number), 5), "5.0");
  EXPECT_EQ(queryValue(param("p", MCPParamType::number), 0.25), "0.25");
  EXPECT_EQ(queryValue(param("p", MCPParamType::number), true), "0.0");
  EXPECT_EQ(queryValue(param("p", MCPParamType::integer), 5), "5");
  EXPECT_EQ(queryValue(param("p", MCPParamType::integer), int64_t{12345678901234567}),
            "12345678901234567");
  // With flagOne encoding, true is sent as "1" and false sends no value at all.
  EXPECT_EQ(queryValue(flagOne, true), "1");
  EXPECT_EQ(queryValue(flagOne, false), std::nullopt);
  EXPECT_EQ(queryValue(param("p", MCPParamType::stringArray), Value{"web", "db"}), "web,db");
  // An object is sent as compact JSON with sorted keys and an unescaped "/".
  EXPECT_EQ(queryValue(param("p", MCPParamType::object), Value{{"b", "/"}, {"a", 1}}),
            R"({"a":1,"b":"/"})");
}

// Task keys prefix string ids with "s:" and numbers or null with "n:", so "7" and 7 differ. A raw
// number keeps all its digits. In this audit record, action, the string vm and the string-only
// image list are kept; vms with a number in it, the numeric template and password are dropped.
// Time, tool, outcome and ms are added, and the record is encoded with sorted keys.
TEST(MCPServer, TaskKeysAndAuditRecords) {
  EXPECT_EQ(taskKey("7"), "s:7");
  EXPECT_EQ(taskKey(7), "n:7");
  EXPECT_EQ(taskKey(nullptr), "n:null");
  EXPECT_EQ(taskKey(json::rawNumber("123456789012345678901234")), "n:123456789012345678901234");
  const Value record = makeAuditRecord("T", "vm_power",
                                       {{"action", "start"},
                                        {"vm", "web"},
                                        {"vms", {"a", 1}},
                                        {"template", 7},
                                        {"password", "secret"},
                                        {"image", {"x"}}},
                                       "ok", 12);
  EXPECT_EQ(
      json::encodeJSONText(record),
      R"({"action":"start","image":["x"],"ms":12,"outcome":"ok","time":"T","tool":"vm_power","vm":"web"})");
}

TEST(MCPCommand, AllowListFromOptions) {
  MCP a;
  // Each entry is split on commas, trimmed of spaces and tabs, and lowercased, so "Web", "db" and
  // "DB" become {"web", "db"}.
  a.allowVm = {" Web\t, db ,,", "DB"};
  EXPECT_EQ(makePolicy(a).vmAllowlist, (std::set<std::string>{"web", "db"}));
  MCP none;
  none.allowVm = {"", " , ,"};
  // Entries that hold only separators and blanks give no allowlist at all, rather than an empty
  // set.
  EXPECT_FALSE(makePolicy(none).vmAllowlist);
  // Unlike modeFromRaw, the mode option is read case-insensitively.
  none.mode = "FULL";
  EXPECT_EQ(makePolicy(none).mode, MCPMode::full);
}
