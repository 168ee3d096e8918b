#pragma once
// The label-row block of the single-object printers: an empty line, one line per row
// ("  " + label padded to the width + " : " + value), an empty line.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct LabelRow {
  std::string label;
  std::string value;
};

// Widths count user-perceived characters; without `width` the longest label sets it.
// Values are written as they are, never cut.
void printLabelRows(const std::vector<LabelRow> &rows, std::optional<size_t> width = std::nullopt);
