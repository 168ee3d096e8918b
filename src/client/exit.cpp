/*
 * Writes a message and a line end to stderr, shaped for the terminal, then ends the process.
 */
#include "client/exit.hpp"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/parser.hpp"
#include "client/terminal.hpp"

void exitWithMessage(std::string_view message, int status) {
  // Stdout is flushed first so earlier output comes before the message.
  std::fflush(stdout);
  std::string line = terminal::forTerminal(message, STDERR_FILENO);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  cli::exitProcess(status);
}
