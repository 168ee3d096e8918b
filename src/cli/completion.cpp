// Shell completion scripts. Every script carries one table from a command path
// (subcommand words joined by spaces) to the words offered there; options that
// list their values complete those values.

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "cli/parser.hpp"

namespace cli {

namespace {

struct Entry {
  std::string path;
  std::vector<std::string> words;                                       // subcommands and options
  std::vector<std::pair<std::string, std::vector<std::string>>> values; // option -> values
};

void collect(const CommandSpec &spec, const std::string &path, std::vector<Entry> &out) {
  const CommandConfig &cfg = spec.config();
  Entry e{path, {}, {}};
  for (const auto &s : cfg.subcommands)
    if (s.config().shouldDisplay)
      e.words.push_back(s.config().name);
  if (!cfg.group()) {
    auto cmd = spec.make();
    Options opts;
    cmd->declare(opts);
    // An argument that lists its values offers them where it stands: the
    // first right after the command word, a later one after a value of the
    // argument before it.
    const Arg *before = nullptr;
    for (const auto &a : opts.args()) {
      if (a.kind != Arg::Kind::Positional || a.isHidden)
        continue;
      if (!a.completionValues.empty() && before == nullptr)
        e.values.emplace_back(spec.config().name, a.completionValues);
      else if (!a.completionValues.empty())
        for (const auto &v : before->completionValues)
          e.values.emplace_back(v, a.completionValues);
      before = &a;
    }
    for (const auto &a : opts.args()) {
      if (a.isHidden || a.kind == Arg::Kind::Positional)
        continue;
      e.words.push_back("--" + a.name);
      if (a.shortName)
        e.words.push_back(std::string("-") + a.shortName);
      if (!a.completionValues.empty())
        e.values.emplace_back("--" + a.name, a.completionValues);
    }
  }
  if (!cfg.version.empty())
    e.words.push_back("--version");
  e.words.push_back("--help");
  out.push_back(e);
  for (const auto &s : cfg.subcommands)
    collect(s, path.empty() ? s.config().name : path + " " + s.config().name, out);
}

std::string joined(const std::vector<std::string> &words) {
  std::string s;
  for (const auto &w : words)
    s += (s.empty() ? "" : " ") + w;
  return s;
}

// Names, options and values are plain words; quote them for the shells anyway.
std::string sq(const std::string &s) {
  std::string out = "'";
  for (char c : s)
    out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Replaces each "{key}" of `pattern` by the value of `key`; other braces, and
// the values written, stay as they are.
std::string expand(std::string_view pattern,
                   std::initializer_list<std::pair<std::string_view, std::string>> values) {
  std::string out;
  for (size_t at = 0; at < pattern.size();) {
    auto value = std::find_if(values.begin(), values.end(), [&](const auto &v) {
      return pattern.substr(at).starts_with("{" + std::string(v.first) + "}");
    });
    if (value == values.end()) {
      out += pattern[at++];
    } else {
      out += value->second;
      at += value->first.size() + 2;
    }
  }
  return out;
}

// How a shell spells the table: a function of (command path, previous word)
// that echoes the words offered there.
struct TableSyntax {
  const char *begin;     // {fn}
  const char *pathCase;  // {path}
  const char *valueCase; // {option} {values}
  const char *pathEnd;   // {words}
  const char *end;
};

const TableSyntax kShTable{"{fn}() {\n  case \"$1\" in\n", "    {path})\n      case \"$2\" in\n",
                           "        {option}) echo {values}; return;;\n",
                           "      esac\n      echo {words};;\n", "  esac\n}\n"};
const TableSyntax kFishTable{"function {fn}\n  switch \"$argv[1]\"\n",
                             "    case {path}\n      switch \"$argv[2]\"\n",
                             "        case {option}\n          echo {values}\n          return\n",
                             "      end\n      echo {words}\n", "  end\nend\n"};

std::string wordTable(const std::string &fn, const std::vector<Entry> &entries,
                      const TableSyntax &syntax) {
  std::string s = expand(syntax.begin, {{"fn", fn}});
  for (const auto &e : entries) {
    s += expand(syntax.pathCase, {{"path", sq(e.path)}});
    for (const auto &[opt, vals] : e.values)
      s += expand(syntax.valueCase, {{"option", sq(opt)}, {"values", sq(joined(vals))}});
    s += expand(syntax.pathEnd, {{"words", sq(joined(e.words))}});
  }
  return s + syntax.end;
}

// The longest command path among the words typed so far (bash and zsh).
constexpr const char *kShPath = R"sh(_{name}_path() {
  local p='' w next
  for w in "$@"; do
    case "$w" in -*) continue;; esac
    next="${p:+$p }$w"
    if [ -n "$({fn} "$next" '')" ]; then p="$next"; else break; fi
  done
  printf '%s' "$p"
}
)sh";

constexpr const char *kBashComplete = R"sh(_{name}() {
  local cur prev p
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  p="$(_{name}_path "${COMP_WORDS[@]:1:COMP_CWORD-1}")"
  COMPREPLY=($(compgen -W "$({fn} "$p" "$prev")" -- "$cur"))
}
complete -F _{name} {name}
)sh";

constexpr const char *kZshComplete = R"sh(_{name}() {
  local p prev
  p="$(_{name}_path "${(@)words[2,CURRENT-1]}")"
  prev="${words[CURRENT-1]}"
  compadd -- ${="$({fn} "$p" "$prev")"}
}
compdef _{name} {name}
)sh";

constexpr const char *kFishComplete = R"sh(function __{name}_complete
  set -l words (commandline -opc)
  set -l p ''
  for w in $words[2..-1]
    if string match -q -- '-*' $w
      continue
    end
    set -l next (string trim -- "$p $w")
    if test -n "$({fn} $next '')"
      set p $next
    else
      break
    end
  end
  string split ' ' -- ({fn} $p $words[-1])
end
complete -c {name} -f -a '(__{name}_complete)'
)sh";

} // namespace

std::string completionScript(const CommandSpec &root, std::string_view shell) {
  std::vector<Entry> entries;
  collect(root, "", entries);
  const std::string &name = root.config().name;
  // The head, the table under the words function `fn`, then the tail.
  auto script = [&](std::string_view head, std::string_view fn, const TableSyntax &table,
                    std::string tail) {
    std::string words = expand(fn, {{"name", name}});
    return expand(head, {{"name", name}}) + wordTable(words, entries, table) +
           expand(tail, {{"name", name}, {"fn", words}});
  };
  if (shell == "bash")
    return script("# {name} completion\n", "_{name}_words", kShTable,
                  std::string(kShPath) + kBashComplete);
  if (shell == "zsh")
    return script("#compdef {name}\n# {name} completion\n", "_{name}_words", kShTable,
                  std::string(kShPath) + kZshComplete);
  if (shell == "fish")
    return script("# {name} completion\n", "__{name}_words", kFishTable, kFishComplete);
  throw UsageError{"The value '" + std::string(shell) +
                       "' is invalid for '--generate-completion-script <shell>'",
                   {}};
}

} // namespace cli
