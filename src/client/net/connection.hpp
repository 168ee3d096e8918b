#pragma once
// Where the server is: the connection options every command carries, the
// output format option, the profile file ~/.zemkrc and the resolution of all
// of them (with the ZEMK_* environment) into one ResolvedConfig.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace cli {
class Options;
}

inline constexpr std::int64_t kDefaultPort = 49152;

// The "Connection Options" group. Every field is optional; nothing is checked
// here (an empty --server is a given server).
struct RemoteOptions {
  std::optional<std::string> profile;
  std::optional<std::string> server;
  std::optional<std::int64_t> port;
  std::optional<std::string> token;
  bool secure = false;
  bool trustCertificate = false;

  void declare(cli::Options &o);
};

// --format: JSON output only when the value is exactly "json".
struct OutputOptions {
  std::string format = "text";

  void declare(cli::Options &o);
  bool isJSON() const { return format == "json"; }
};

// The connection a request is built from; only resolveConnection makes one.
struct ResolvedConfig {
  std::string host;
  std::int64_t port = kDefaultPort; // not range-checked: the URL builder refuses a negative one
  std::string token;
  bool isRemote = false;
  bool secure = false;
  // Asked for, never acted on: certificates are always verified here.
  bool trustCertificate = false;
};

// One named connection of ~/.zemkrc; every key may be missing.
struct ProfileConfig {
  std::optional<std::string> server;
  std::optional<std::int64_t> port;
  std::optional<std::string> token;
  std::optional<bool> secure;
  std::optional<bool> trustCertificate;
};

// ~/.zemkrc: {"profiles": {"name": {...}, ...}}.
struct ZemkConfig {
  std::map<std::string, ProfileConfig> profiles;
};

// Decodes the profile file; nothing when it is not JSON of that shape (no
// "profiles" object, a key of the wrong type, a port that is no integer).
std::optional<ZemkConfig> decodeZemkConfig(std::string_view json);

// Options over environment over the named profile. Returns only a remote
// configuration: on every failure it writes its message to standard error
// and ends the process with status 1.
ResolvedConfig resolveConnection(const RemoteOptions &options);

// "true", "yes", "y", "on", "1" / "false", "no", "n", "off", "0", in any case;
// anything else throws cli::ValidationError.
bool parseBoolText(const std::string &text);
