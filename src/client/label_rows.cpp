/*
 * Prints the label rows as one write to standard output, padding every label to a shared grapheme
 * width that is either given or taken from the longest label.
 */
#include "client/label_rows.hpp"

#include <algorithm>
#include <cstdio>

#include "client/text.hpp"

void printLabelRows(const std::vector<LabelRow> &rows, std::optional<size_t> width) {
  size_t w = 0;
  if (width) {
    w = *width;
  } else {
    for (const auto &row : rows)
      w = std::max(w, text::graphemeCount(row.label));
  }
  std::string out = "\n";
  for (const auto &row : rows)
    out += "  " + text::padGraphemes(row.label, w) + " : " + row.value + "\n";
  out += "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}
