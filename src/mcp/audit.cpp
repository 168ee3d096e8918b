/*
 * Writes one JSON audit line per finished tool call. `record` builds the line through
 * `makeAuditRecord`, stamped with the current time. It always echoes that line on standard error,
 * and also appends it to the file the constructor opened, but only if that open succeeded. From
 * the call's arguments, `makeAuditRecord` keeps only "action" and a fixed set of name keys, and
 * only when their values are strings or arrays of strings. `expandTilde` resolves a leading "~" or
 * "~user" before the file is opened.
 */
#include "mcp/audit.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "client/text/text.hpp"
#include "mcp/writer.hpp"

namespace mcp {

std::string expandTilde(const std::string &path) {
  if (path.empty() || path.front() != '~')
    return path;
  const size_t slash = path.find('/');
  // The length passed to substr picks out the user name. For "~bob/x", slash is 4, so the name is
  // "bob". For "~bob", with no slash, the rest of the string is taken. For "~/x" the name is
  // empty, which means the current user.
  const std::string user = path.substr(1, slash == std::string::npos ? slash : slash - 1);
  std::string home;
  if (user.empty()) {
    // A set, non-empty HOME wins; otherwise the password entry of the real user id is used.
    if (const char *h = std::getenv("HOME"); h && *h)
      home = h;
    else if (const passwd *pw = getpwuid(getuid()))
      home = pw->pw_dir;
  } else if (const passwd *pw = getpwnam(user.c_str())) {
    home = pw->pw_dir;
  }
  // If no home directory is found (for example an unknown "~user"), the path is returned
  // untouched.
  if (home.empty())
    return path;
  // With HOME=/home/u, "~/logs/a" becomes "/home/u/logs/a", and "~" alone becomes "/home/u".
  return home + (slash == std::string::npos ? "" : path.substr(slash));
}

MCPAuditLog::MCPAuditLog(const std::optional<std::string> &path) {
  if (!path)
    return;
  const std::string expanded = expandTilde(*path);
  // O_APPEND makes each write land at the end of the file. Mode 0600 only applies when the file is
  // created. If the open fails, fd_ stays negative and `record` only echoes.
  fd_ = ::open(expanded.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0)
    writeAll(STDERR_FILENO, "zemk mcp: cannot open audit log " + expanded + "\n");
}

MCPAuditLog::~MCPAuditLog() {
  if (fd_ >= 0)
    ::close(fd_);
}

json::Value makeAuditRecord(const std::string &time, const std::string &tool,
                            const json::Value &arguments, const std::string &outcome,
                            long long milliseconds) {
  json::Value r = {{"time", time}, {"tool", tool}, {"outcome", outcome}, {"ms", milliseconds}};
  // "action" is copied only when it is a string; any other value is left out of the record.
  if (const json::Value *a = json::member(arguments, "action"); a && a->is_string())
    r["action"] = *a;
  for (const char *key :
       {"vm", "vms", "template", "snapshot", "checkpoint", "section", "network", "image"}) {
    const json::Value *v = json::member(arguments, key);
    if (v == nullptr)
      continue;
    // An empty array passes this check, so [] is recorded. Numbers, objects and mixed arrays under
    // these keys are dropped.
    const bool texts = v->is_array() && std::all_of(v->begin(), v->end(), [](const json::Value &e) {
                         return e.is_string();
                       });
    if (v->is_string() || texts)
      r[key] = *v;
  }
  return r;
}

void MCPAuditLog::record(const std::string &tool, const json::Value &arguments,
                         const std::string &outcome, long long milliseconds) {
  const std::string line = json::encodeJSONText(
      makeAuditRecord(text::formatInternetDate(std::chrono::system_clock::now()), tool, arguments,
                      outcome, milliseconds));
  // The echo on standard error happens whether or not a file is open, and it is written outside
  // the lock.
  writeAll(STDERR_FILENO, "zemk mcp: " + line + "\n");
  if (fd_ < 0)
    return;
  // The mutex keeps lines from concurrent calls from interleaving in the file.
  std::lock_guard guard(lock_);
  writeAll(fd_, line + "\n");
}

} // namespace mcp
