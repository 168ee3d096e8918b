#pragma once
// Case folding of protocol words (header names, "success", "true"): ASCII only.

#include <string>
#include <string_view>

inline std::string asciiLower(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

inline bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && asciiLower(a) == asciiLower(b);
}
