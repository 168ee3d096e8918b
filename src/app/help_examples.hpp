#pragma once
// Worked examples appended to the help of the commands that have them.

#include <map>
#include <optional>
#include <string>
#include <vector>

// Command path ("" for the root, "config disk add") to its example lines.
const std::map<std::string, std::vector<std::string>> &commandExamples();

// The help of the command the words ask help for, followed by its examples;
// nothing when the words ask no help or the command has no examples.
std::optional<std::string> buildHelpWithExamples(const std::vector<std::string> &words);

// Columns for help and examples: the terminal's, else $COLUMNS, else 80.
int helpWidth();

// One example line ("zemk …") broken into continuation lines for `width`.
std::string wrapExampleLine(const std::string &line, int width);
