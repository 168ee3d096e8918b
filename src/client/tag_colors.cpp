/*
 * Maps a typed colour name to its stored value, matching the lower-cased name against each
 * kTagColors entry in turn.
 */
#include "client/tag_colors.hpp"

#include "cli/command.hpp"
#include "client/text/text.hpp"

std::string parseTagColor(std::string_view name) {
  std::string lower = text::toLower(name);
  for (const auto &color : kTagColors)
    if (lower == color.name)
      return std::string(color.value);
  // Reached for any name that matches none, the empty name included.
  throw cli::ValidationError("Unknown color '" + std::string(name) +
                             "'. Choose one of: red, orange, yellow, green, lavender.");
}
