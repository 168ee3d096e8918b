#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "app/help_examples.hpp"
#include "app/root.hpp"
#include "cli/parser.hpp"
#include "client/terminal.hpp"

namespace {

// The error with its message as it may be shown on standard error: a
// command's failure can quote the server, whose text must never drive the
// terminal. The parser's own requests and errors pass unchanged.
std::exception_ptr terminalSafe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const cli::ValidationError &e) {
    return std::make_exception_ptr(
        cli::ValidationError(terminal::forTerminal(e.what(), STDERR_FILENO)));
  } catch (const std::exception &e) {
    return std::make_exception_ptr(
        std::runtime_error(terminal::forTerminal(e.what(), STDERR_FILENO)));
  } catch (...) {
    return error;
  }
}

// A standard stream closed by whoever started us would hand its number to
// the first file or socket we open, and what we print there would land in
// it (the MCP protocol channel, a server connection). Each closed one is
// opened on /dev/null instead, lowest first, so each open takes its number.
void openClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF)
      ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
}

} // namespace

int main(int argc, char **argv) {
  openClosedStandardStreams();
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
    cli::exitWithError(rootCommand(), path, terminalSafe(std::current_exception()), helpWidth());
  }
  std::fflush(stdout);
  return 0;
}
