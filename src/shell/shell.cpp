#include "shell/shell.hpp"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "cli/parser.hpp"
#include "client/terminal.hpp"
#include "client/text/text.hpp"
#include "shell/line_editor.hpp"
#include "shell/tokenizer.hpp"

const cli::CommandConfig &Shell::configuration() {
  static const cli::CommandConfig config = cli::commandConfig(
      "shell", "Start an interactive shell (server/token resolved once at startup)");
  return config;
}

namespace shell {

std::vector<std::string> connectionWords(const ResolvedConfig &config) {
  // One word per option: a value that begins with "-" (base64url tokens can)
  // must not be read as an option of its own.
  std::vector<std::string> words = {"--server=" + config.host,
                                    "--port=" + std::to_string(config.port),
                                    "--token=" + config.token};
  if (config.secure)
    words.push_back("--secure");
  if (config.trustCertificate)
    words.push_back("--trust-certificate");
  return words;
}

namespace {

// Where a word of a message begins or ends.
bool isWordEdge(std::string_view message, size_t at) {
  return at == 0 || at >= message.size() ||
         std::string_view(" \t\n'\"`,;:()[]{}<>").find(message[at]) != std::string_view::npos;
}

} // namespace

std::string maskToken(std::string_view message, const std::string &token) {
  if (token.empty())
    return std::string(message);
  const std::string option = "--token=" + token;
  std::string out;
  for (size_t i = 0; i < message.size();) {
    std::string_view rest = message.substr(i);
    if (rest.starts_with(option) && isWordEdge(message, i + option.size())) {
      out += "--token=***";
      i += option.size();
    } else if (rest.starts_with(token) && (i == 0 || isWordEdge(message, i - 1)) &&
               isWordEdge(message, i + token.size())) {
      out += "***";
      i += token.size();
    } else {
      out += message[i++];
    }
  }
  return out;
}

} // namespace shell

namespace {

// Help words and groups named alone (they show their help) get no connection
// options: a group has none and would refuse them.
bool takesConnection(const cli::CommandSpec &root, const std::vector<std::string> &typed) {
  if (typed.front() == "help" || typed.front().starts_with("-"))
    return false;
  const cli::CommandSpec *named = cli::find(root, typed);
  return !named || !named->config().group() || !named->config().defaultSubcommand.empty();
}

void print(const std::string &text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

} // namespace

void Shell::run() {
  // Refuses local mode and every other failure itself, before the banner.
  const ResolvedConfig config = resolveConnection(remote);
  const std::vector<std::string> connection = shell::connectionWords(config);
  print("zemk shell (" + config.host + ":" + std::to_string(config.port) +
        "). Type 'help' or 'exit'.\n");

  shell::LineEditor editor;
  while (std::optional<std::string> line = editor.readLine("zemk> ")) {
    const std::string trimmed = text::trimWhitespace(*line);
    if (trimmed.empty())
      continue;
    if (trimmed == "exit" || trimmed == "quit")
      break;
    if (trimmed == "clear") {
      print("\x1b[2J\x1b[H");
      continue;
    }
    const std::vector<std::string> typed = shell::splitShellLine(trimmed);
    if (typed.empty())
      continue;
    std::vector<std::string> words = typed;
    if (takesConnection(program.root(), typed))
      words.insert(words.end(), connection.begin(), connection.end());

    if (std::optional<std::string> help = program.helpWithExamples(typed)) {
      print(*help);
      continue;
    }
    try {
      cli::Parsed parsed = cli::parse(program.root(), words);
      parsed.command->run();
    } catch (...) {
      // A line that ends in "--" turns the connection words into arguments,
      // which a message may then quote: never show the token.
      std::string message =
          cli::shortMessage(program.root(), std::current_exception(), program.width());
      if (!message.empty())
        print(terminal::forTerminal(shell::maskToken(message, config.token), STDOUT_FILENO) + "\n");
    }
    std::fflush(stdout);
  }
}
