/*
 * Declares the connection and output options, then works out where a command connects.
 * resolveConnection reads the ZEMK_* environment and loads the named profile from ~/.zemkrc
 * through readProfileFile and decodeZemkConfig. It takes each setting from the option first, the
 * environment second and the profile last. A missing host, a missing token, an unusable profile
 * file or HTTPS combined with certificate trust ends the process through refuse with status 1, so
 * a returned ResolvedConfig always holds a host and a token.
 */
#include "client/net/connection.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli/command.hpp"
#include "cli/options.hpp"
#include "client/exit.hpp"
#include "client/text/decode.hpp"
#include "client/text/json.hpp"
#include "client/text/text.hpp"
#include "client/text/whole_number.hpp"

void RemoteOptions::declare(cli::Options &o) {
  o.group("Connection Options", [&] {
    o.option(profile, "profile", "Named profile from ~/.zemkrc");
    o.option(server, "server",
             "Mac host name or IP, without a URL scheme. Required on Windows/Linux. Env: "
             "ZEMK_SERVER");
    o.option(port, "port", "Remote server port (default: 49152). Env: ZEMK_PORT", "port");
    o.option(token, "token", "Auth token, required for remote connections. Prefer env: ZEMK_TOKEN");
    o.flag(secure, "secure", "Use HTTPS instead of HTTP. Env: ZEMK_SECURE=1");
    o.flag(trustCertificate, "trust-certificate",
           "macOS only: bypass HTTPS certificate verification (unsafe on untrusted networks). "
           "Env: ZEMK_TRUST_CERT=1");
  });
}

void OutputOptions::declare(cli::Options &o) {
  o.option(format, "format", "Output format: text or json (default: text)", "text|json")
      .values({"text", "json"});
}

namespace {

// A variable set to the empty string is returned as present; only an unset one gives nothing.
std::optional<std::string> env(const char *name) {
  const char *v = std::getenv(name);
  if (!v)
    return std::nullopt;
  return std::string(v);
}

// "1", "true" or "yes" in any case; everything else (even "on") is off.
bool envSwitch(const char *name) {
  auto v = env(name);
  if (!v)
    return false;
  std::string lower = text::toLower(*v);
  return lower == "1" || lower == "true" || lower == "yes";
}

// A decimal whole number with an optional sign and nothing else.
std::optional<std::int64_t> envPort() {
  auto v = env("ZEMK_PORT");
  // An empty ZEMK_PORT counts as unset, so the port falls through to the profile or the default.
  if (!v || v->empty())
    return std::nullopt;
  return text::parseWholeNumber(*v);
}

std::filesystem::path homeDirectory() {
  // HOME wins when it is set and non-empty; otherwise the password entry's home directory is used,
  // and as a last resort the current directory, which makes ~/.zemkrc become ./.zemkrc.
  if (const char *home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd *pw = getpwuid(getuid()); pw && pw->pw_dir)
    return pw->pw_dir;
  return ".";
}

[[noreturn]] void refuse(std::string_view message) { exitWithMessage(message, 1); }

// A profile file is small; anything larger is not one.
constexpr off_t kMaxProfileFileBytes = 1 << 20;

// The contents of `file` when it is a regular file of at most
// kMaxProfileFileBytes; nothing for a FIFO, a device, a directory or a file
// that cannot be read. Opening never blocks (a FIFO without a writer).
std::optional<std::string> readProfileFile(const std::filesystem::path &file) {
  int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  std::optional<std::string> contents;
  struct stat info {};
  // The size check before reading refuses a file that is already over the cap; the loop's own
  // bound catches one that grows while it is being read.
  if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxProfileFileBytes) {
    std::string bytes;
    char chunk[4096];
    while (bytes.size() <= static_cast<size_t>(kMaxProfileFileBytes)) { // it may grow meanwhile
      ssize_t n = read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR)
        continue;
      // Only end of file yields contents: a read error, or leaving the loop after passing the cap,
      // returns nothing. For example, a file grown to 1 MiB plus 4096 bytes leaves the loop with
      // contents unset.
      if (n == 0)
        contents = std::move(bytes);
      if (n <= 0)
        break;
      bytes.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fd);
  return contents;
}

ProfileConfig loadProfile(const std::string &name) {
  std::filesystem::path file = homeDirectory() / ".zemkrc";
  std::error_code ec;
  // A filesystem error while checking whether the file exists counts as the file being absent.
  if (!std::filesystem::exists(file, ec))
    refuse("❌ ~/.zemkrc not found. Create it with a \"profiles\" key to use --profile.");
  std::optional<ZemkConfig> config;
  // An unreadable or oversized file leaves config empty and gets the same refusal as bad JSON.
  if (auto contents = readProfileFile(file))
    config = decodeZemkConfig(*contents);
  if (!config)
    refuse("❌ Failed to parse ~/.zemkrc — check that it is valid JSON.");
  auto it = config->profiles.find(name);
  if (it == config->profiles.end())
    refuse("❌ Profile '" + name + "' not found in ~/.zemkrc");
  return it->second;
}

} // namespace

std::optional<ZemkConfig> decodeZemkConfig(std::string_view contents) {
  const std::optional<nlohmann::json> parsed = json::read(contents);
  if (!parsed || !parsed->is_object())
    return std::nullopt;
  const nlohmann::json &root = *parsed;
  auto profiles = root.find("profiles");
  if (profiles == root.end() || !profiles->is_object())
    return std::nullopt;
  ZemkConfig config;
  // A single profile that is not an object, or that has a field of the wrong type, rejects the
  // whole file rather than just that profile.
  for (const auto &[name, value] : profiles->items()) {
    if (!value.is_object())
      return std::nullopt;
    ProfileConfig p;
    using decode::optionalField;
    if (!optionalField(value, "server", p.server) || !optionalField(value, "port", p.port) ||
        !optionalField(value, "token", p.token) || !optionalField(value, "secure", p.secure) ||
        !optionalField(value, "trustCertificate", p.trustCertificate))
      return std::nullopt;
    config.profiles.emplace(name, std::move(p));
  }
  return config;
}

ResolvedConfig resolveConnection(const RemoteOptions &options) {
  const auto envServer = env("ZEMK_SERVER");
  const auto envPortValue = envPort();
  const auto envToken = env("ZEMK_TOKEN");
  const bool envSecure = envSwitch("ZEMK_SECURE");
  const bool envTrust = envSwitch("ZEMK_TRUST_CERT");

  std::optional<ProfileConfig> profile;
  // The profile file is read only when --profile is given; a missing file or name ends the process
  // here, before any other setting is checked.
  if (options.profile)
    profile = loadProfile(*options.profile);

  // An empty --server still wins, because only an unset option falls through to the environment
  // and then to the profile.
  std::optional<std::string> host = options.server ? options.server
                                    : envServer    ? envServer
                                    : profile      ? profile->server
                                                   : std::nullopt;

  // The option and the environment can only switch trust and HTTPS on.
  bool trust = envTrust || options.trustCertificate ||
               (profile && profile->trustCertificate.value_or(false));

  if (!host)
    refuse("❌ Local mode is only supported on macOS. Pass --server and --token to connect "
           "remotely.");

  std::optional<std::string> token = options.token ? options.token
                                     : envToken    ? envToken
                                     : profile     ? profile->token
                                                   : std::nullopt;
  if (!token)
    refuse("❌ --server requires a token. Pass --token, set ZEMK_TOKEN, or use a --profile with "
           "a token configured.");

  // As with trust, HTTPS turns on when any source asks for it; a profile with secure false cannot
  // switch off ZEMK_SECURE=1.
  bool secure = envSecure || options.secure || (profile && profile->secure.value_or(false));
  if (secure && trust)
    refuse("❌ --trust-certificate is only supported on macOS. Install the server certificate in "
           "this system's trust store.");

  // Example: with no --port, ZEMK_PORT=8080 and a profile port of 9000, the result is 8080; with
  // neither the option nor the variable set, the profile's 9000 is used, and without that, 49152.
  std::int64_t port = options.port               ? *options.port
                      : envPortValue             ? *envPortValue
                      : profile && profile->port ? *profile->port
                                                 : kDefaultPort;

  ResolvedConfig config;
  config.host = std::move(*host);
  config.port = port;
  config.token = std::move(*token);
  // Every result is remote: the local case was refused above when no host was found.
  config.isRemote = true;
  config.secure = secure;
  config.trustCertificate = trust;
  return config;
}

// This accepts more than envSwitch: it also takes "y", "on" and explicit false words, and it
// throws on anything else instead of reading it as off.
bool parseBoolText(const std::string &text) {
  std::string lower = text::toLower(text);
  if (lower == "true" || lower == "yes" || lower == "y" || lower == "on" || lower == "1")
    return true;
  if (lower == "false" || lower == "no" || lower == "n" || lower == "off" || lower == "0")
    return false;
  throw cli::ValidationError("Expected true or false, not '" + text + "'.");
}
