/*
 * Builds the help text with worked examples that main prints before any parsing. The example lines
 * of every command path are gathered once from the command tree. The words are walked to find
 * which command's help is asked for. That command's help is followed by each of its examples,
 * wrapped with shell line continuations. One width, taken from the terminal, then COLUMNS, then
 * 80, feeds both the parser's help renderer and the example wrapping, so both parts wrap alike.
 */
#include "app/help_examples.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "app/root.hpp"
#include "cli/parser.hpp"
#include "client/text/text.hpp"

namespace {

// Depth-first walk in which child paths join names with one space. A command enters the table only
// when its example list is non-empty, so lookups for any other path miss.
void collect(const cli::CommandSpec &spec, const std::string &path,
             std::map<std::string, std::vector<std::string>> &out) {
  const cli::CommandConfig &cfg = spec.config();
  if (!cfg.examples.empty())
    out[path] = cfg.examples;
  for (const auto &s : cfg.subcommands)
    collect(s, path.empty() ? s.config().name : path + " " + s.config().name, out);
}

// Accepts an optional sign followed only by decimal digits, so "80" passes while " 80", "80x", "+"
// and "" fail. strtoll then flags overflow with ERANGE, which is refused too.
bool parseColumns(const char *text, long long &out) {
  if (!text || !*text)
    return false;
  const char *p = text;
  if (*p == '+' || *p == '-')
    ++p;
  if (!*p)
    return false;
  for (const char *q = p; *q; ++q)
    if (*q < '0' || *q > '9')
      return false;
  errno = 0;
  char *end = nullptr;
  long long v = std::strtoll(text, &end, 10);
  if (errno == ERANGE || *end)
    return false;
  out = v;
  return true;
}

} // namespace

const std::map<std::string, std::vector<std::string>> &commandExamples() {
  static const std::map<std::string, std::vector<std::string>> table = [] {
    std::map<std::string, std::vector<std::string>> t;
    collect(rootCommand(), "", t);
    return t;
  }();
  return table;
}

int helpWidth() {
  winsize ws{};
  // A terminal narrower than 21 columns, or no terminal at all, falls through to COLUMNS.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col >= 21)
    return ws.ws_col;
  long long columns = 0;
  // Any 64-bit width is honoured; one past INT_MAX wraps nothing either way.
  if (parseColumns(std::getenv("COLUMNS"), columns) && columns > 20)
    return static_cast<int>(std::min<long long>(columns, INT_MAX));
  return 80;
}

std::string wrapExampleLine(const std::string &line, int width) {
  // Split at spaces outside double quotes; quotes stay in their token.
  std::vector<std::string> tokens{""};
  bool quoted = false;
  for (char c : line) {
    if (c == '"')
      quoted = !quoted;
    if (c == ' ' && !quoted)
      tokens.emplace_back();
    else
      tokens.back() += c;
  }
  // An option keeps the one value that follows it.
  std::vector<std::string> kept;
  for (const auto &t : tokens) {
    // An option absorbs the next word only when that word has no leading dash and the option holds
    // no space yet, meaning it has not already taken a value. So "--server host --secure" stays
    // two units, and the host is never split from its option.
    if (!kept.empty() && kept.back().starts_with("-") &&
        kept.back().find(' ') == std::string::npos && !t.starts_with("-")) {
      kept.back() += " " + t;
    } else {
      kept.push_back(t);
    }
  }
  std::string out;
  std::string current = "  ";
  for (const auto &t : kept) {
    // The first unit on a line is placed without a width check, so a unit wider than the line
    // stands alone instead of being cut.
    if (current == "  " || current == "      ") {
      current += t;
    } else if (text::graphemeCount(current) + 1 + text::graphemeCount(t) + 2 >
               static_cast<size_t>(width)) {
      // The +2 reserves room for the " \" continuation mark. At width 80, a 70-column line plus an
      // 8-column unit gives 70+1+8+2=81, so the unit moves to a new line indented by six spaces.
      out += current + " \\\n";
      current = "      " + t;
    } else {
      current += " " + t;
    }
  }
  return out + current;
}

std::optional<std::string> buildHelpWithExamples(const std::vector<std::string> &words) {
  if (words.empty())
    return std::nullopt;
  size_t dashes = 0;
  while (dashes < words.size() && words[dashes] != "--")
    ++dashes;

  std::vector<std::string> walk;
  // With a leading "help", every later word is walked. Otherwise a -h or --help before "--" is
  // required, and only the words before "--" are walked.
  bool helpWord = words[0] == "help";
  if (helpWord) {
    walk.assign(words.begin() + 1, words.end());
  } else {
    bool asked = false;
    for (size_t i = 0; i < dashes; ++i)
      if (words[i] == "--help" || words[i] == "-h")
        asked = true;
    if (!asked)
      return std::nullopt;
    walk.assign(words.begin(), words.begin() + static_cast<long>(dashes));
  }

  cli::Path path;
  const cli::CommandSpec *current = &rootCommand();
  bool stoppedAtUnknown = false;
  for (const auto &w : walk) {
    if (w.starts_with("-"))
      continue;
    const cli::CommandSpec *next = nullptr;
    for (const auto &s : current->config().subcommands)
      if (s.config().name == w)
        next = &s;
    // The walk stops at the first word that names no subcommand, so a command followed by its own
    // argument resolves to that command's path.
    if (!next) {
      stoppedAtUnknown = true;
      break;
    }
    path.push_back(w);
    current = next;
  }
  // A bare "help" followed by an unknown word yields nothing here, leaving the parser to report
  // the unknown subcommand.
  if (stoppedAtUnknown && helpWord && path.empty())
    return std::nullopt;

  std::string key;
  for (const auto &p : path)
    key += (key.empty() ? "" : " ") + p;
  auto it = commandExamples().find(key);
  if (it == commandExamples().end() || it->second.empty())
    return std::nullopt;

  int width = helpWidth();
  std::string help = cli::helpText(rootCommand(), path, width);
  // Trailing whitespace is trimmed so that exactly one blank line precedes the EXAMPLES heading.
  while (!help.empty() && std::isspace(static_cast<unsigned char>(help.back())))
    help.pop_back();
  help += "\n\nEXAMPLES:\n";
  std::string examples;
  for (const auto &line : it->second) {
    if (!examples.empty())
      examples += "\n";
    examples += wrapExampleLine("zemk " + line, width);
  }
  return help + examples + "\n";
}
