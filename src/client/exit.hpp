#pragma once
// Pre-flight refusals: one message on standard error, then the process ends.

#include <string_view>

// Writes `message` and a line end to standard error as one piece (standard
// output flushed first) and ends the process with `status`.
[[noreturn]] void exitWithMessage(std::string_view message, int status = 1);
