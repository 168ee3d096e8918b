#include "client/exit.hpp"

#include <cstdio>
#include <string>

#include "cli/parser.hpp"

void exitWithMessage(std::string_view message, int status) {
  std::fflush(stdout);
  std::string line(message);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  cli::exitProcess(status);
}
