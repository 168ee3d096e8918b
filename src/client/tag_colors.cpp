#include "client/tag_colors.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "cli/command.hpp"

std::string parseTagColor(std::string_view name) {
  std::string lower;
  icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())))
      .toLower(icu::Locale::getRoot())
      .toUTF8String(lower);
  for (const auto &color : kTagColors)
    if (lower == color.name)
      return std::string(color.value);
  throw cli::ValidationError("Unknown color '" + std::string(name) +
                             "'. Choose one of: red, orange, yellow, green, lavender.");
}
