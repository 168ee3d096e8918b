#pragma once
// Sets TZ for one test and puts the previous value back. It leaves tzset() to
// the code under test, which must notice the change by itself.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

class TimeZone {
public:
  explicit TimeZone(const char *tz) {
    if (const char *old = std::getenv("TZ"))
      saved_ = old;
    setenv("TZ", tz, 1);
  }
  ~TimeZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TimeZone(const TimeZone &) = delete;
  TimeZone &operator=(const TimeZone &) = delete;

private:
  std::optional<std::string> saved_;
};
