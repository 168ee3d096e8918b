#pragma once
// Sets or unsets environment variables for one test and puts the previous
// values back.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class Environment {
public:
  // Each name with its value for the test; nothing unsets the variable.
  using Settings = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit Environment(const Settings &settings) {
    for (const auto &[name, value] : settings) {
      const char *old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      set(it->first, it->second);
  }
  Environment(const Environment &) = delete;
  Environment &operator=(const Environment &) = delete;

private:
  static void set(const std::string &name, const std::optional<std::string> &value) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }

  Settings saved_;
};
