#pragma once
// Yes-or-no settings are options that take a word (`--headless on`), never flags: an option
// that is not typed leaves the setting unchanged on the server. These transforms read the word
// while the command line is parsed; anything but true, yes, y, on, 1 / false, no, n, off, 0 (in
// any letter case, never trimmed) is refused with "Expected true or false, not '<word>'.".

#include <string>

// "true" or "false", for options kept as the text they send.
std::string normalizeBoolOptionValue(const std::string &typed);

// The Boolean, for options whose command maps it to words of its own.
bool parseBoolOptionValue(const std::string &typed);
