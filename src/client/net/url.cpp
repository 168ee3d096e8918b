/*
 * Builds request URLs from a scheme, host, port, path and query items. Hosts are checked and
 * rewritten by hostPart and ipv6Host. Paths and query texts are percent-encoded by one shared
 * encoder, each with its own set of kept characters. build returns nothing on a bad port or host.
 */
#include "client/net/url.hpp"

namespace url {

namespace {

bool isAlnum(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isHex(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(unsigned char c) {
  return isAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Every byte but the unreserved ones and those in `kept` becomes %XX.
std::string encode(std::string_view text, std::string_view kept) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    if (isUnreserved(c) || kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high nibble then the low nibble index the table: byte 0xE9 gives 'E' and '9', so
      // "%E9"; a space gives "%20".
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// An IPv6 literal, with an optional zone after "%"; written in brackets.
std::optional<std::string> ipv6Host(std::string_view host) {
  std::string_view address = host, zone;
  // The split is at the first '%': "fe80::1%eth0" gives address "fe80::1" and zone "eth0", written
  // "[fe80::1%25eth0]".
  if (auto pct = host.find('%'); pct != std::string_view::npos) {
    address = host.substr(0, pct);
    zone = host.substr(pct + 1);
    if (zone.empty())
      return std::nullopt;
  }
  if (address.empty())
    return std::nullopt;
  // Only hex digits, ':' and '.' pass; the arrangement of the groups is not checked here.
  for (unsigned char c : address)
    if (!isHex(c) && c != ':' && c != '.')
      return std::nullopt;
  for (unsigned char c : zone)
    if (!isUnreserved(c))
      return std::nullopt;
  std::string out = "[";
  out += address;
  if (!zone.empty()) {
    out += "%25";
    out += zone;
  }
  out += ']';
  return out;
}

std::optional<std::string> hostPart(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return ipv6Host(host.substr(1, host.size() - 2));
  // Any unbracketed colon makes the host an IPv6 literal, so "host:80" fails as one.
  if (host.find(':') != std::string_view::npos)
    return ipv6Host(host);
  if (host.empty())
    return std::nullopt;
  for (unsigned char c : host)
    if (!isUnreserved(c) && c < 0x80)
      return std::nullopt; // bytes >= 0x80: a Unicode name
  return std::string(host);
}

} // namespace

// Query texts keep '?' but encode '&' and '=', so a value cannot start a new item; paths do the
// opposite.
std::string encodeQueryComponent(std::string_view text) { return encode(text, "!$'()*+,;:@/?"); }

std::string encodePath(std::string_view path) { return encode(path, "!$&'()*+,;=:@/"); }

std::optional<std::string> build(std::string_view scheme, std::string_view host, std::int64_t port,
                                 std::string_view path, const Query &query) {
  if (port < 0 || port > 65535)
    return std::nullopt;
  auto h = hostPart(host);
  if (!h)
    return std::nullopt;
  std::string out = std::string(scheme) + "://" + *h + ":" + std::to_string(port);
  // A path without a leading slash gets one: "api" becomes "/api".
  if (!path.starts_with('/'))
    out += '/';
  out += encodePath(path);
  char sep = '?';
  for (const auto &item : query) {
    out += sep;
    out += encodeQueryComponent(item.name);
    out += '=';
    out += encodeQueryComponent(item.value);
    sep = '&';
  }
  return out;
}

} // namespace url
