#pragma once
// Tag colours: the five names users type and the values the server stores.

#include <array>
#include <string>
#include <string_view>

struct TagColorName {
  std::string_view name;
  std::string_view value; // "#RRGGBB"
};

inline constexpr std::array<TagColorName, 5> kTagColors = {{
    {"red", "#FF3B30"},
    {"orange", "#FF9500"},
    {"yellow", "#FFD60A"},
    {"green", "#34C759"},
    {"lavender", "#E0C8FF"},
}};

// The value of a colour name, in any case ("Red", "LAVENDER"); nothing else is
// forgiven (no trimming). Anything else throws cli::ValidationError.
std::string parseTagColor(std::string_view name);
