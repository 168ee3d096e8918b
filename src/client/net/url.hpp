#pragma once
// Request URLs: scheme, host, port, path and ordered query items.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace url {

struct QueryItem {
  std::string name;
  std::string value;
};
using Query = std::vector<QueryItem>;

// Query names and values keep A-Z a-z 0-9 - . _ ~ ! $ ' ( ) * + , ; : @ / ?
// and every other byte becomes %XX (a space is %20; "+" stays as it is).
std::string encodeQueryComponent(std::string_view text);

// Paths keep the characters a path may hold ("/" included) and encode the rest.
std::string encodePath(std::string_view path);

// "scheme://host:port/path?query". Nothing when the port is outside 0...65535
// or the host is empty or holds a character no host can hold. An IPv6 literal is
// put in brackets (a zone "%eth0" is written "%25eth0").
std::optional<std::string> build(std::string_view scheme, std::string_view host, std::int64_t port,
                                 std::string_view path, const Query &query = {});

// Items for options that were given; an option that was not given adds nothing.
inline void addIfGiven(Query &q, std::string name, const std::optional<std::string> &value) {
  if (value)
    q.push_back({std::move(name), *value});
}
// "true" or "false".
inline void addIfGiven(Query &q, std::string name, const std::optional<bool> &value) {
  if (value)
    q.push_back({std::move(name), *value ? "true" : "false"});
}
// Whole numbers in decimal.
template <std::integral T>
requires(!std::same_as<T, bool>) void addIfGiven(Query &q, std::string name,
                                                 const std::optional<T> &value) {
  if (value)
    q.push_back({std::move(name), std::to_string(*value)});
}

} // namespace url
