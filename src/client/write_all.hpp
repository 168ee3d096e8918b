#pragma once
// Whole writes to a file descriptor.

#include <string_view>

// Writes all of `bytes` to `fd`, retrying short and interrupted writes; false when a write fails.
bool writeAll(int fd, std::string_view bytes);
