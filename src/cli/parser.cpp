/*
 * Turns command-line words into a ready command, and renders help, usage and errors for the
 * command tree. parse walks down the groups by name and creates only the leaf command. It binds
 * each word to a declared option, flag or positional, checks required arguments, then calls
 * validate. Help, version and completion requests and every usage error leave parse as exceptions.
 * exitWithError turns them into output and an exit status, while shortMessage turns them into text
 * for a caller that keeps running.
 */
#include "cli/parser.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <utility>

namespace cli {

// ---- conversions ---------------------------------------------------------

void convert(const std::string &text, std::string &out) { out = text; }

// Only the exact lowercase words are accepted. "1", "yes" or "True" throw BadValue, which
// assignValue reports as an invalid value.
void convert(const std::string &text, bool &out) {
  if (text == "true")
    out = true;
  else if (text == "false")
    out = false;
  else
    throw BadValue{};
}

void convert(const std::string &text, double &out) {
  const char *b = numberStart(text);
  const char *e = text.data() + text.size();
  double v = 0;
  // The whole text must be consumed. "+2.5" reads as 2.5 once numberStart skips the plus, while
  // "2.5x" stops early and fails. An empty text or a lone "+" fails through b == e, and an
  // out-of-range value fails through ec.
  auto [p, ec] = std::from_chars(b, e, v);
  if (b == e || ec != std::errc() || p != e)
    throw BadValue{};
  out = v;
}

std::string Arg::synopsis() const {
  switch (kind) {
  case Kind::Positional:
    return "<" + displayValue() + ">";
  case Kind::Flag:
    return (shortName ? std::string("-") + shortName + ", " : "") + "--" + name;
  case Kind::Option:
    return (shortName ? std::string("-") + shortName + ", " : "") + "--" + name + " <" +
           displayValue() + ">";
  }
  return name;
}

namespace {

// Keeps the command alive beside its Options, because every Arg's assign closure refers to a field
// of that command. Options is declared second, so it is destroyed first.
struct Declared {
  std::unique_ptr<Command> command;
  Options options;
};

Declared declared(const CommandSpec &spec) {
  Declared d{spec.make(), {}};
  d.command->declare(d.options);
  return d;
}

const CommandSpec *findSub(const CommandConfig &cfg, std::string_view name) {
  for (const auto &s : cfg.subcommands)
    if (s.config().name == name)
      return &s;
  return nullptr;
}

// True when the group's default subcommand declares a positional argument.
bool defaultTakesArguments(const CommandConfig &cfg) {
  // False when the group has no default, when the default name matches no subcommand, or when the
  // default is itself a group. Otherwise a throw-away instance is created just to read its
  // declarations.
  const CommandSpec *s =
      cfg.defaultSubcommand.empty() ? nullptr : findSub(cfg, cfg.defaultSubcommand);
  if (!s || s->config().group())
    return false;
  Declared d = declared(*s);
  for (const auto &a : d.options.args())
    if (a.kind == Arg::Kind::Positional)
      return true;
  return false;
}

// True for "-5" and "-.5", but false for "-", "-x" and "-.".
bool isNegativeNumber(std::string_view w) {
  return w.size() > 1 && w[0] == '-' &&
         (std::isdigit(static_cast<unsigned char>(w[1])) ||
          (w[1] == '.' && w.size() > 2 && std::isdigit(static_cast<unsigned char>(w[2]))));
}

bool isHelpWord(std::string_view w) { return w == "-h" || w == "--help"; }

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// The name a usage error shows for an argument: "--cpu <cpu>" or "<name>".
std::string errorName(const Arg &a) {
  if (a.kind == Arg::Kind::Positional)
    return "<" + a.displayValue() + ">";
  if (a.kind == Arg::Kind::Flag)
    return "--" + a.name;
  return "--" + a.name + " <" + a.displayValue() + ">";
}

// Both kinds of refusal become a usage error carrying the path. For an option named cpu, "abc"
// reads "The value 'abc' is invalid for '--cpu <cpu>'". That text is followed by ": " and the
// BadValue reason when it is not empty, or by the ValidationError message.
void assignValue(const Arg &a, const std::string &value, const Path &path) {
  try {
    a.assign(value);
  } catch (const BadValue &bad) {
    std::string msg = "The value " + quoted(value) + " is invalid for " + quoted(errorName(a));
    if (!bad.reason.empty())
      msg += ": " + bad.reason;
    throw UsageError{msg, path};
  } catch (const ValidationError &e) {
    throw UsageError{"The value " + quoted(value) + " is invalid for " + quoted(errorName(a)) +
                         ": " + e.what(),
                     path};
  }
}

std::string commandLine(const Path &path) {
  // Each word gets a leading space so the result follows the root name directly: ["config",
  // "disk"] gives " config disk".
  std::string s;
  for (const auto &p : path)
    s += " " + p;
  return s;
}

int columns(std::string_view s) {
  // Counts every byte that is not a UTF-8 continuation byte, so each encoded code point is one
  // column. For example, the two-byte "é" counts as 1.
  int n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80)
      ++n;
  return n;
}

// The lines of `text`, split at line ends.
std::vector<std::string_view> lines(std::string_view text) {
  // Always yields at least one piece: an empty text gives one empty piece, and a trailing line end
  // adds a final empty piece.
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string_view::npos ? nl : nl - start));
    if (nl == std::string_view::npos)
      return out;
    start = nl + 1;
  }
}

// Word-wraps `text` to `width` columns; continuation lines get `indent`
// spaces. The first line is assumed to start at column `start`.
std::string wrap(std::string_view text, int width, int start, int indent) {
  // Splits at single spaces, so runs of spaces yield empty words that each keep one space. A break
  // happens only once the line holds a word, so the first word always stays and an over-long word
  // is never cut. Example: at width 30 and column 25, a 6-column word gives 25+1+6=32 and moves to
  // the indent.
  std::string out;
  int col = start;
  bool lineHasWord = false;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find(' ', i);
    if (j == std::string_view::npos)
      j = text.size();
    std::string_view word = text.substr(i, j - i);
    int w = columns(word);
    if (lineHasWord && col + 1 + w > width) {
      out += "\n" + std::string(indent, ' ');
      col = indent;
      lineHasWord = false;
    }
    if (lineHasWord) {
      out += ' ';
      ++col;
    }
    out += word;
    col += w;
    lineHasWord = true;
    i = j + 1;
  }
  return out;
}

constexpr int kLabelColumn = 26;

// "  label" padded to the help column, then the wrapped help.
std::string row(const std::string &label, const std::string &help, int width) {
  std::string out = "  " + label;
  int col = 2 + columns(label);
  if (help.empty())
    return out + "\n";
  // A label that would leave fewer than two spaces before column 26 puts the help on the next
  // line. "--profile <name>" ends at column 18, so it is padded with 8 spaces instead.
  if (col > kLabelColumn - 2) {
    out += "\n" + std::string(kLabelColumn, ' ');
  } else {
    out += std::string(kLabelColumn - col, ' ');
  }
  std::string body;
  bool first = true;
  // Help texts may hold their own line ends; each line wraps on its own.
  for (std::string_view line : lines(help)) {
    if (!std::exchange(first, false))
      body += "\n" + std::string(kLabelColumn, ' ');
    // The width never drops below 46, so at least 20 columns of help remain on narrow terminals.
    body += wrap(line, std::max(width, kLabelColumn + 20), kLabelColumn, kLabelColumn);
  }
  return out + body + "\n";
}

std::string upper(std::string s) {
  for (auto &c : s)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string usageLine(const CommandSpec &root, const Path &path, const CommandSpec &spec, int width,
                      int start) {
  const auto &cfg = spec.config();
  std::string head = root.config().name + commandLine(path);
  if (cfg.group())
    return head + " <subcommand>";
  Declared d = declared(spec);
  std::vector<std::string> parts;
  for (const auto &a : d.options.args()) {
    if (a.isHidden)
      continue;
    std::string s = a.kind == Arg::Kind::Positional ? "<" + a.displayValue() + ">"
                    : a.kind == Arg::Kind::Flag     ? "--" + a.name
                                                    : "--" + a.name + " <" + a.displayValue() + ">";
    // Replaces the "--name" prefix with the short name. An option cpu with short name 'c' becomes
    // "-c <cpu>", and a flag becomes just "-f".
    if (a.kind != Arg::Kind::Positional && a.shortName) {
      s = std::string("-") + a.shortName + s.substr(2 + a.name.size());
    }
    if (a.isRepeating)
      s += " ...";
    if (!a.isRequired)
      s = "[" + s + "]";
    parts.push_back(s);
  }
  // Wrap between parts, never inside one.
  std::string out = head;
  int col = start + columns(head);
  // Continuation lines start one column past the head, with the indent capped at 40. A break needs
  // the line to be past that indent, so the first part after a break always stays on its line.
  // Callers pass start 7 because "Usage: " and "USAGE: " are both seven columns wide.
  int indent = std::min(start + columns(head) + 1, 40);
  for (const auto &p : parts) {
    int w = columns(p);
    if (col + 1 + w > width && col > indent) {
      out += "\n" + std::string(indent, ' ') + p;
      col = indent + w;
    } else {
      out += " " + p;
      col += 1 + w;
    }
  }
  return out;
}

} // namespace

const CommandSpec *find(const CommandSpec &root, const Path &path) {
  const CommandSpec *cur = &root;
  for (const auto &p : path) {
    cur = findSub(cur->config(), p);
    if (!cur)
      return nullptr;
  }
  return cur;
}

Parsed parse(const CommandSpec &root, const std::vector<std::string> &words) {
  Path path;
  const CommandSpec *cur = &root;
  size_t i = 0;
  const size_t n = words.size();

  // Recognised only as the very first word. The next word is the shell name, which
  // completionScript checks.
  if (n >= 1 && words[0] == "--generate-completion-script") {
    if (n < 2)
      throw UsageError{"Missing value for '--generate-completion-script <shell>'", {}};
    throw CompletionRequest{words[1]};
  }

  // Walk down the groups.
  while (cur->config().group()) {
    const CommandConfig &cfg = cur->config();
    if (i < n) {
      const std::string &w = words[i];
      // "help" counts only before any subcommand. It walks every later word without a leading
      // dash, throws on the first unknown word with the path matched so far, and asks for the help
      // of the path reached.
      if (path.empty() && w == "help") {
        Path target;
        const CommandSpec *t = &root;
        for (size_t j = i + 1; j < n; ++j) {
          if (words[j].starts_with("-"))
            continue;
          const CommandSpec *s = findSub(t->config(), words[j]);
          if (!s)
            throw UsageError{"Unknown subcommand " + quoted(words[j]), target};
          target.push_back(words[j]);
          t = s;
        }
        throw HelpRequest{target};
      }
      if (isHelpWord(w))
        throw HelpRequest{path};
      if (!cfg.version.empty() && w == "--version")
        throw VersionRequest{};
      if (const CommandSpec *s = findSub(cfg, w)) {
        path.push_back(w);
        cur = s;
        ++i;
        continue;
      }
      // A word that names no subcommand is an argument of the default
      // subcommand when that takes arguments (`logs vm1` is `logs list vm1`).
      if (!w.starts_with("-") && w != "--" && !defaultTakesArguments(cfg))
        throw UsageError{"Unknown subcommand " + quoted(w), path};
    }
    // The word is not consumed here. After the descent into the default it is read again, as a
    // subcommand of a default group or as an argument of a default command.
    if (!cfg.defaultSubcommand.empty()) {
      const CommandSpec *s = findSub(cfg, cfg.defaultSubcommand);
      path.push_back(cfg.defaultSubcommand);
      cur = s;
      continue;
    }
    if (i >= n)
      throw HelpRequest{path};
    // Reached only with a word starting with a dash, "--" included, in a group without a default.
    throw UsageError{"Unknown option " + quoted(words[i]), path};
  }

  // A help flag before "--" wins over every other error.
  for (size_t j = i; j < n && words[j] != "--"; ++j)
    if (isHelpWord(words[j]))
      throw HelpRequest{path};

  Parsed result{cur->make(), path};
  Options opts;
  result.command->declare(opts);
  const auto &args = opts.args();

  std::vector<const Arg *> positionals;
  for (const auto &a : args)
    if (a.kind == Arg::Kind::Positional)
      positionals.push_back(&a);
  size_t nextPositional = 0;
  std::set<const Arg *> given;
  bool onlyPositionals = false;

  auto findOption = [&](std::string_view name, bool isShort) -> const Arg * {
    for (const auto &a : args) {
      if (a.kind == Arg::Kind::Positional)
        continue;
      // A short name matches only a one-character body, so bundled flags such as "-ab" are
      // reported as unknown.
      if (isShort ? (a.shortName && name.size() == 1 && a.shortName == name[0]) : a.name == name)
        return &a;
    }
    return nullptr;
  };

  for (; i < n; ++i) {
    const std::string &w = words[i];
    // Only the first "--" ends option parsing; any later one is a positional value.
    if (!onlyPositionals && w == "--") {
      onlyPositionals = true;
      continue;
    }
    bool looksLikeOption = !onlyPositionals && w.size() > 1 && w[0] == '-';
    // A negative number becomes a positional when no short option is named by the character after
    // its dash and a positional slot is still open.
    if (looksLikeOption && isNegativeNumber(w) && !findOption(w.substr(1, 1), true) &&
        nextPositional < positionals.size())
      looksLikeOption = false;
    if (looksLikeOption) {
      bool isLong = w.starts_with("--");
      std::string body = w.substr(isLong ? 2 : 1);
      std::optional<std::string> inlineValue;
      // "--cpu=4" and "-c=4" both split at the first '='. "--cpu=" passes an empty value on to the
      // conversion.
      if (auto eq = body.find('='); eq != std::string::npos) {
        inlineValue = body.substr(eq + 1);
        body.resize(eq);
      }
      const Arg *a = findOption(body, !isLong);
      if (!a)
        throw UsageError{"Unknown option " + quoted(isLong ? "--" + body : w), path};
      if (a->kind == Arg::Kind::Flag) {
        if (inlineValue)
          throw UsageError{
              "Unexpected value " + quoted(*inlineValue) + " for " + quoted(errorName(*a)), path};
        a->assign("");
      } else {
        std::string value;
        // Otherwise the next word is the value unless it is "--" or looks like an option. A lone
        // "-" and negative numbers are accepted, so "--name --force" is a missing value.
        if (inlineValue) {
          value = *inlineValue;
        } else if (i + 1 < n && words[i + 1] != "--" &&
                   (!words[i + 1].starts_with("-") || words[i + 1] == "-" ||
                    isNegativeNumber(words[i + 1]))) {
          value = words[++i];
        } else {
          throw UsageError{"Missing value for " + quoted(errorName(*a)), path};
        }
        assignValue(*a, value, path);
      }
      // A non-array option given twice is simply assigned again, so the last occurrence wins;
      // arrays append instead.
      given.insert(a);
      continue;
    }
    if (nextPositional >= positionals.size())
      throw UsageError{"Unexpected argument " + quoted(w), path};
    const Arg *p = positionals[nextPositional];
    assignValue(*p, w, path);
    given.insert(p);
    // A repeating positional never advances the slot. It takes every later positional word, so no
    // positional declared after it receives one.
    if (!p->isRepeating)
      ++nextPositional;
  }

  // Checked after all words, so the order of words is free; the first missing argument in
  // declaration order is reported.
  for (const auto &a : args)
    if (a.isRequired && !given.count(&a))
      throw UsageError{"Missing expected argument " + quoted(errorName(a)), path};

  try {
    // Runs only once every word is bound and every required argument is present; a refusal becomes
    // a usage error with the path.
    result.command->validate();
  } catch (const ValidationError &e) {
    throw UsageError{e.what(), path};
  }
  return result;
}

std::string usageText(const CommandSpec &root, const Path &path, int width) {
  const CommandSpec *spec = find(root, path);
  if (!spec)
    spec = &root;
  std::string name = root.config().name + commandLine(path);
  return "Usage: " + usageLine(root, path, *spec, width, 7) + "\n  See '" + name +
         " --help' for more information.\n";
}

std::string helpText(const CommandSpec &root, const Path &path, int width) {
  const CommandSpec *spec = find(root, path);
  if (!spec)
    spec = &root;
  const CommandConfig &cfg = spec->config();
  std::string out;
  if (!cfg.abstract.empty())
    out += "OVERVIEW: " + wrap(cfg.abstract, width, 10, 0) + "\n\n";
  if (!cfg.discussion.empty()) {
    for (std::string_view line : lines(cfg.discussion)) {
      // A line's leading spaces are kept and reused as the indent of its wrapped continuation
      // lines.
      size_t lead = line.find_first_not_of(' ');
      if (lead == std::string_view::npos)
        lead = 0;
      out += std::string(lead, ' ') +
             wrap(line.substr(lead), width, static_cast<int>(lead), static_cast<int>(lead)) + "\n";
    }
    out += "\n";
  }
  out += "USAGE: " + usageLine(root, path, *spec, width, 7) + "\n";

  std::vector<std::string> groupOrder;
  std::string argumentsSection, optionsSection;
  std::vector<std::pair<std::string, std::string>> groups;
  // A group lists no rows of its own apart from --version, where set, and the help flag.
  if (!cfg.group()) {
    Declared d = declared(*spec);
    for (const auto &a : d.options.args()) {
      if (a.isHidden)
        continue;
      std::string label = a.synopsis();
      if (a.isRepeating)
        label += " ...";
      std::string help = a.help;
      if (!a.defaultText.empty())
        help += (help.empty() ? "" : " ") + std::string("(default: ") + a.defaultText + ")";
      std::string r = row(label, help, width);
      if (a.kind == Arg::Kind::Positional) {
        argumentsSection += r;
      } else if (a.group.empty()) {
        optionsSection += r;
      } else {
        // Titled groups appear in the order in which their first option was declared.
        auto it =
            std::find_if(groups.begin(), groups.end(), [&](auto &g) { return g.first == a.group; });
        if (it == groups.end())
          groups.emplace_back(a.group, r);
        else
          it->second += r;
      }
    }
  }
  if (!cfg.version.empty())
    optionsSection += row("--version", "Show the version.", width);
  optionsSection += row("-h, --help", "Show help information.", width);

  if (!argumentsSection.empty())
    out += "\nARGUMENTS:\n" + argumentsSection;
  out += "\nOPTIONS:\n" + optionsSection;
  for (const auto &[title, rows] : groups)
    out += "\n" + upper(title) + ":\n" + rows;

  if (cfg.group()) {
    out += "\nSUBCOMMANDS:\n";
    for (const auto &s : cfg.subcommands) {
      const auto &sc = s.config();
      // Hidden subcommands are left out of this list, yet parse still finds them by name.
      if (!sc.shouldDisplay)
        continue;
      std::string label = sc.name;
      if (sc.name == cfg.defaultSubcommand)
        label += " (default)";
      out += row(label, sc.abstract, width);
    }
    out += "\n  See '" + root.config().name + " help" + commandLine(path) +
           " <subcommand>' for detailed help.\n";
  }
  return out;
}

void exitProcess(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::exit(status);
}

namespace {
[[noreturn]] void failUsage(const CommandSpec &root, const std::string &message, const Path &path,
                            int width) {
  // Standard output is flushed first, so anything already printed there appears before the error
  // when both streams share a terminal.
  std::fflush(stdout);
  std::string text = "Error: " + message + "\n" + usageText(root, path, width);
  std::fputs(text.c_str(), stderr);
  exitProcess(64);
}
} // namespace

// Never returns. Help, version and completion scripts go to standard output with status 0. Usage
// and validation errors print "Error:" with the usage text and exit with 64. ExitCode exits
// silently with its status, and any other exception exits with 1.
void exitWithError(const CommandSpec &root, const Path &path, std::exception_ptr error, int width) {
  auto fail = [&](const std::string &message, const Path &p) {
    failUsage(root, message, p, width);
  };
  try {
    std::rethrow_exception(error);
  } catch (const HelpRequest &h) {
    std::fputs(helpText(root, h.path, width).c_str(), stdout);
    exitProcess(0);
  } catch (const VersionRequest &) {
    std::fputs((root.config().version + "\n").c_str(), stdout);
    exitProcess(0);
  } catch (const CompletionRequest &c) {
    std::string script;
    try {
      script = completionScript(root, c.shell);
    } catch (const UsageError &u) {
      // An unknown shell name becomes a usage error. fail does not return, so no script is
      // printed.
      fail(u.message, u.path);
    }
    std::fputs(script.c_str(), stdout);
    exitProcess(0);
  } catch (const UsageError &u) {
    fail(u.message, u.path);
  } catch (const ValidationError &v) {
    // A ValidationError carries no path, so the caller's path picks the usage text.
    fail(v.what(), path);
  } catch (const ExitCode &c) {
    exitProcess(c.status);
  } catch (const std::exception &e) {
    std::fflush(stdout);
    std::fputs(("Error: " + std::string(e.what()) + "\n").c_str(), stderr);
    exitProcess(1);
  } catch (...) {
    std::fflush(stdout);
    std::fputs("Error: unknown error\n", stderr);
  }
  exitProcess(1);
}

// Sorts the same exceptions as exitWithError but returns text instead of exiting. Help loses its
// trailing line ends, and ExitCode yields an empty string.
std::string shortMessage(const CommandSpec &root, std::exception_ptr error, int width) {
  try {
    std::rethrow_exception(error);
  } catch (const HelpRequest &h) {
    std::string text = helpText(root, h.path, width);
    while (!text.empty() && text.back() == '\n')
      text.pop_back();
    return text;
  } catch (const VersionRequest &) {
    return root.config().version;
  } catch (const CompletionRequest &c) {
    try {
      return completionScript(root, c.shell);
    } catch (const UsageError &u) {
      return u.message;
    }
  } catch (const UsageError &u) {
    return u.message;
  } catch (const ValidationError &v) {
    return v.what();
  } catch (const ExitCode &) {
    return "";
  } catch (const std::exception &e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

} // namespace cli
