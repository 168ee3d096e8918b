/*
 * Runs the JSON-RPC loop over a file descriptor. serve cuts the input into lines, and handleLine
 * answers each method at once except tools/call, which handleToolsCall starts on a thread of its
 * own. The threads share the locked State, which holds the negotiated version and one cancellation
 * per running call keyed by taskKey. They also share the running_ count under groupLock_, which
 * waitForCalls waits on. A cancellation notification finds its call in State, and a run removes
 * its entry and leaves the group last.
 */
#include "mcp/server.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "client/net/http.hpp"
#include "client/text/text.hpp"

namespace mcp {

namespace {

// A missing or non-object params becomes an empty object, so later member lookups need no null
// check.
Value params(const Value &message) {
  const Value *p = json::member(message, "params");
  return p && p->is_object() ? *p : Value::object();
}

// Finds the text of the number at a path of keys in a JSON text, as written, when the number is
// one the reader holds as a double. A later member of the same key replaces an earlier one, as
// in the reader.
class NumberTextAt : public nlohmann::json_sax<Value> {
public:
  explicit NumberTextAt(const std::vector<std::string> &path) : path_(path) {}

  // Set when a double is read at the path; cleared when a later value of another kind takes its
  // place.
  std::optional<std::string> text;

  bool null() override { return value(); }
  bool boolean(bool) override { return value(); }
  bool number_integer(number_integer_t) override { return value(); }
  bool number_unsigned(number_unsigned_t) override { return value(); }
  // Only this callback receives the number's written text, which the parser passes next to the
  // double.
  bool number_float(number_float_t, const string_t &written) override {
    if (atPath())
      text = written;
    return true;
  }
  bool string(string_t &) override { return value(); }
  bool binary(binary_t &) override { return value(); }
  bool start_object(std::size_t) override { return open(); }
  bool key(string_t &k) override {
    keys_.back() = k;
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(); }
  bool end_array() override { return close(); }
  // Stops the parse at the first error; text keeps whatever was found before it.
  bool parse_error(std::size_t, const std::string &, const Value::exception &) override {
    return false;
  }

private:
  // The value being read sits at the path: each open container is an object read at its key.
  bool atPath() const {
    // With path {"id"}, keys_ is ["id"] when 1.5 is read in {"id": 1.5}, so it matches. In {"a":
    // {"id": 1.5}} keys_ is ["a", "id"], so it does not.
    return keys_.size() == path_.size() && std::equal(keys_.begin(), keys_.end(), path_.begin());
  }
  bool value() {
    if (atPath())
      text.reset();
    return true;
  }
  bool open() {
    // A container opened at the path replaces an earlier number there, so it clears text like any
    // other value.
    value();
    keys_.emplace_back(); // arrays keep no key, so nothing inside one is at the path
    return true;
  }
  bool close() {
    keys_.pop_back();
    return true;
  }

  const std::vector<std::string> &path_;
  std::vector<std::optional<std::string>> keys_; // the member being read, per open container
};

// The member of `message` (read from `line`) at `path`, or nothing when there is none. A number
// the reader holds as a double (an integer beyond 64 bits, a fraction, an exponent) keeps the
// text it was sent with: request ids travel back exactly as the client wrote them.
std::optional<Value> memberAsSent(const Value &message, std::string_view line,
                                  const std::vector<std::string> &path) {
  const Value *v = &message;
  for (const std::string &key : path)
    if ((v = json::member(*v, key)) == nullptr)
      return std::nullopt;
  // Values other than doubles keep their exact form in the reader, so the line is read again only
  // for doubles.
  if (!v->is_number_float())
    return *v;
  NumberTextAt finder(path);
  Value::sax_parse(line.begin(), line.end(), &finder);
  // Falls back to the parsed double when the second read found no text.
  return finder.text ? json::rawNumber(*finder.text) : *v;
}

std::optional<Value> requestID(const Value &message, std::string_view line) {
  // Nothing here marks the message as a notification.
  return memberAsSent(message, line, {"id"});
}

} // namespace

std::string taskKey(const Value &id) {
  if (id.is_string())
    return "s:" + id.get<std::string>();
  return "n:" + json::encodeJSONText(id);
}

void MCPServer::serve(int fd) {
  std::string pending;
  char buffer[65536];
  const auto handle = [&](std::string_view raw) {
    // CR LF line ends lose their CR; invalid UTF-8 is replaced before parsing and blank lines are
    // skipped.
    if (!raw.empty() && raw.back() == '\r')
      raw.remove_suffix(1);
    const std::string line = text::trimWhitespace(text::utf8Lossy(raw));
    if (!line.empty())
      handleLine(line);
  };
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal is retried; end of input or any other error ends the loop.
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // Only the new bytes can hold a line feed: searching the whole pending line again after
    // every read would cost the square of its length.
    size_t searchFrom = pending.size();
    pending.append(buffer, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t nl; (nl = pending.find('\n', searchFrom)) != std::string::npos;
         start = searchFrom = nl + 1)
      handle(std::string_view(pending).substr(start, nl - start));
    // start is where the unfinished line begins. Example: pending "ab", then a read of "c\nd": the
    // search starts at 2, finds the line feed at 3, handles "abc" and keeps "d".
    pending.erase(0, start);
  }
  // A last line without a line feed is still handled at end of input.
  if (!pending.empty())
    handle(pending);
  // Detached calls may still be writing replies; serve returns only once every started call has
  // left the group.
  waitForCalls();
}

void MCPServer::waitForCalls() {
  std::unique_lock guard(groupLock_);
  // The predicate also covers a group that was already empty and spurious wakeups.
  groupDone_.wait(guard, [&] { return running_ == 0; });
}

void MCPServer::leaveGroup() {
  std::lock_guard guard(groupLock_);
  --running_;
  groupDone_.notify_all(); // under the lock: the waiter cannot leave before this returns
}

void MCPServer::handleLine(const std::string &line) {
  const std::optional<Value> parsed = json::parseJSONLine(line);
  // Errors about a message whose id cannot be read carry a null id.
  if (!parsed)
    return sendError(nullptr, -32700, "Parse error");
  if (!parsed->is_object())
    return sendError(nullptr, -32600, "Invalid request: expected one JSON-RPC object per line");
  const Value &message = *parsed;
  const std::optional<Value> id = requestID(message, line);
  const Value *method = json::member(message, "method");
  if (method == nullptr || !method->is_string()) {
    // Without a method, a message with no id or one carrying result or error gets no reply.
    if (!id || message.contains("result") || message.contains("error"))
      return;
    return sendError(*id, -32600, "Invalid request: missing method");
  }
  const std::string name = method->get<std::string>();
  const Value p = params(message);
  // Without an id the message is a notification and is never answered.
  if (!id)
    return handleNotification(name, memberAsSent(message, line, {"params", "requestId"}));
  // Each request with an id is answered here exactly once, except tools/call, which replies from
  // its own thread. tools/list adds titles and annotations only after the latest version is
  // negotiated.
  if (name == "initialize")
    sendResult(*id, handleInitialize(p));
  else if (name == "ping")
    sendResult(*id, Value::object());
  else if (name == "tools/list")
    sendResult(*id, {{"tools", catalog.listTools(latestVersionNegotiated())}});
  else if (name == "tools/call")
    handleToolsCall(*id, p, line);
  else if (name == "resources/list")
    sendResult(*id, {{"resources", Value::array()}});
  else if (name == "resources/templates/list")
    sendResult(*id, {{"resourceTemplates", Value::array()}});
  else if (name == "prompts/list")
    sendResult(*id, {{"prompts", Value::array()}});
  else
    sendError(*id, -32601, "Method not found: " + name);
}

bool MCPServer::latestVersionNegotiated() {
  // Versions are "YYYY-MM-DD" texts, so string order is date order. Before initialize, the default
  // version counts as the latest.
  return state.withLock([](State &s) { return s.protocolVersion >= kLatestProtocolVersion; });
}

void MCPServer::handleNotification(const std::string &method,
                                   const std::optional<Value> &requestID) {
  if (method != "notifications/cancelled" || !requestID)
    return;
  const std::string key = taskKey(*requestID);
  // The pointer is copied out under the lock and cancelled after it. The copy keeps the
  // cancellation alive if the run erases its entry meanwhile; unknown or finished ids are ignored.
  std::shared_ptr<http::Cancellation> task = state.withLock([&](State &s) {
    const auto it = s.tasks.find(key);
    return it == s.tasks.end() ? nullptr : it->second;
  });
  if (task)
    task->cancel();
}

Value MCPServer::handleInitialize(const Value &params) {
  const Value *requested = json::member(params, "protocolVersion");
  std::string negotiated = requested && requested->is_string() ? requested->get<std::string>() : "";
  // Any other requested version, or none, is answered with the latest; the choice is kept for
  // tools/list and tools/call.
  if (negotiated != "2025-06-18" && negotiated != "2025-03-26" && negotiated != "2024-11-05")
    negotiated = kLatestProtocolVersion;
  state.withLock([&](State &s) { s.protocolVersion = negotiated; });
  return {{"protocolVersion", negotiated},
          {"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"serverInfo", {{"name", "halvora"}, {"title", "Halvora"}, {"version", version}}},
          {"instructions", makeInstructions()}};
}

std::string MCPServer::makeInstructions() const {
  const MCPPolicy &p = catalog.policy;
  std::string s = "Halvora runs Linux, macOS and Windows virtual machines on a Mac (" +
                  (api.cfg.isRemote ? "remote Mac " + api.displayAddress() : "this Mac") + ").\n";
  s += "VM, snapshot, checkpoint and template names must be exact: call vm_list (and the *_query "
       "tools) first.\n";
  s += "Creating VMs, downloads, clones, detaches and disk conversions return as soon as they "
       "start; poll vm_query status, image_query status or checkpoint_query list.\n";
  s += "Settings changes (vm_config_set, vm_config_device) mostly apply the next time the VM "
       "starts.\n";
  s += "Mode: " + std::string(modeName(p.mode)) +
       (p.allowDestructive ? ", destructive actions allowed" : "") +
       (p.allowAdmin ? ", admin allowed" : "") + (p.allowSecrets ? ", secrets allowed" : "") +
       ".\n";
  s += p.allowDestructive
           ? "Before any destructive_action, confirm the exact target with the user."
           : "Deleting, restoring and other data-losing actions are disabled on this server.";
  if (p.vmAllowlist) {
    s += "\nOnly these VMs may be used: ";
    bool first = true;
    for (const std::string &name : *p.vmAllowlist) { // a std::set: ascending order
      s += (first ? "" : ", ") + name;
      first = false;
    }
    s += ".";
  }
  return s;
}

void MCPServer::handleToolsCall(const Value &id, const Value &params, const std::string &line) {
  const Value *name = json::member(params, "name");
  // A call without a name fails at once and never starts a thread or joins the group.
  if (name == nullptr || !name->is_string())
    return sendError(id, -32602, "Invalid params: 'name' is required");
  const std::string key = taskKey(id);
  // Whether structured content is sent is fixed when the call arrives.
  const bool structured = latestVersionNegotiated();
  {
    std::lock_guard guard(groupLock_);
    // Counted before the thread exists, so waitForCalls cannot return between here and the run's
    // start.
    ++running_;
  }
  auto cancellation = std::make_shared<http::Cancellation>();
  // The lambda holds its own copies of key, line and tool, since the references passed in end with
  // handleLine.
  auto body = [this, key, line, tool = name->get<std::string>(), structured, cancellation] {
    runToolCall(key, line, tool, structured, cancellation);
  };
  std::unique_lock guard(state.lock);
  // Registered before handleLine returns, so a cancellation on a later line finds the call.
  state.value.tasks[key] = cancellation;
  try {
    std::thread(body).detach();
  } catch (const std::system_error &) {
    guard.unlock(); // no thread to be had: the call runs here
    // The state lock was released first because the run takes it again to erase its task.
    body();
  }
}

void MCPServer::runToolCall(const std::string &key, const std::string &line,
                            const std::string &tool, bool structured,
                            const std::shared_ptr<http::Cancellation> &cancellation) {
  // The request is parsed again from its line; only a failure to recover the id gives an internal
  // error with a null id.
  const std::optional<Value> message = json::parseJSONLine(line);
  const std::optional<Value> id = message ? requestID(*message, line) : std::nullopt;
  if (!id) {
    sendError(nullptr, -32603, "Failed to decode the tool request");
  } else {
    const Value p = params(*message);
    const Value *given = json::member(p, "arguments");
    // Arguments that are absent or not an object become an empty object.
    const Value arguments = given && given->is_object() ? *given : Value::object();
    const auto start = std::chrono::steady_clock::now();
    MCPCallOutcome outcome = catalog.callTool(tool, arguments, api, cancellation);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    // Every finished call is audited, cancelled ones too, with its time in milliseconds.
    audit.record(tool, arguments, outcome.outcome, ms);
    // A cancelled call gets no reply.
    if (!cancellation->isCancelled()) {
      Value result = {{"content", outcome.result.content}, {"isError", outcome.result.isError}};
      if (structured && outcome.result.structured)
        result["structuredContent"] = *outcome.result.structured;
      sendResult(*id, std::move(result));
    }
  }
  // This cleanup runs whatever the outcome. leaveGroup comes last: once the count reaches zero
  // serve may return, so nothing of this server may be touched after it.
  state.withLock([&](State &s) { s.tasks.erase(key); });
  leaveGroup();
}

void MCPServer::sendResult(const Value &id, Value result) {
  writer.write({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

void MCPServer::sendError(const Value &id, int code, const std::string &message) {
  writer.write({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

} // namespace mcp
