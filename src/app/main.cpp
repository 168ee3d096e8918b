#include <cstdio>
#include <exception>

#include "app/help_examples.hpp"
#include "app/root.hpp"
#include "cli/parser.hpp"

int main(int argc, char **argv) {
  std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (auto text = buildHelpWithExamples(words)) {
    std::fputs(text->c_str(), stdout);
    return 0;
  }
  cli::Path path;
  try {
    cli::Parsed parsed = cli::parse(rootCommand(), words);
    path = parsed.path;
    parsed.command->run();
  } catch (...) {
    cli::exitWithError(rootCommand(), path, std::current_exception(), helpWidth());
  }
  std::fflush(stdout);
  return 0;
}
