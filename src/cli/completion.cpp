// Shell completion scripts. Every script carries one table from a command path
// (subcommand words joined by spaces) to the words offered there; options that
// list their values complete those values.

#include <functional>

#include "cli/parser.hpp"

namespace cli {

namespace {

struct Entry {
  std::string path;
  std::vector<std::string> words;                                  // subcommands and options
  std::vector<std::pair<std::string, std::vector<std::string>>> values; // option -> values
};

void collect(const CommandSpec &spec, const std::string &path, std::vector<Entry> &out) {
  const CommandConfig &cfg = spec.config();
  Entry e{path, {}, {}};
  for (const auto &s : cfg.subcommands)
    if (s.config().shouldDisplay) e.words.push_back(s.config().name);
  if (!cfg.group()) {
    auto cmd = spec.make();
    Options opts;
    cmd->declare(opts);
    for (const auto &a : opts.args()) {
      if (a.isHidden || a.kind == Arg::Kind::Positional) continue;
      e.words.push_back("--" + a.name);
      if (a.shortName) e.words.push_back(std::string("-") + a.shortName);
      if (!a.completionValues.empty()) e.values.emplace_back("--" + a.name, a.completionValues);
    }
  }
  if (!cfg.version.empty()) e.words.push_back("--version");
  e.words.push_back("--help");
  out.push_back(e);
  for (const auto &s : cfg.subcommands)
    collect(s, path.empty() ? s.config().name : path + " " + s.config().name, out);
}

std::string joined(const std::vector<std::string> &words) {
  std::string s;
  for (const auto &w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// Names, options and values are plain words; quote them for the shells anyway.
std::string sq(const std::string &s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string bashOrZsh(const std::string &name, const std::vector<Entry> &entries, bool zsh) {
  std::string fn = "_" + name + "_words";
  std::string s;
  if (zsh) s += "#compdef " + name + "\n";
  s += "# " + name + " completion\n";
  s += fn + "() {\n  case \"$1\" in\n";
  for (const auto &e : entries) {
    s += "    " + sq(e.path) + ")\n      case \"$2\" in\n";
    for (const auto &[opt, vals] : e.values) s += "        " + sq(opt) + ") echo " + sq(joined(vals)) + "; return;;\n";
    s += "      esac\n      echo " + sq(joined(e.words)) + ";;\n";
  }
  s += "  esac\n}\n";
  s += "_" + name + "_path() {\n"
       "  local p='' w next\n"
       "  for w in \"$@\"; do\n"
       "    case \"$w\" in -*) continue;; esac\n"
       "    next=\"${p:+$p }$w\"\n"
       "    if [ -n \"$(" + fn + " \"$next\" '')\" ]; then p=\"$next\"; else break; fi\n"
       "  done\n"
       "  printf '%s' \"$p\"\n"
       "}\n";
  if (zsh) {
    s += "_" + name + "() {\n"
         "  local p prev\n"
         "  p=\"$(_" + name + "_path \"${(@)words[2,CURRENT-1]}\")\"\n"
         "  prev=\"${words[CURRENT-1]}\"\n"
         "  compadd -- ${=\"$(" + fn + " \"$p\" \"$prev\")\"}\n"
         "}\n"
         "compdef _" + name + " " + name + "\n";
  } else {
    s += "_" + name + "() {\n"
         "  local cur prev p\n"
         "  cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
         "  prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
         "  p=\"$(_" + name + "_path \"${COMP_WORDS[@]:1:COMP_CWORD-1}\")\"\n"
         "  COMPREPLY=($(compgen -W \"$(" + fn + " \"$p\" \"$prev\")\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _" + name + " " + name + "\n";
  }
  return s;
}

std::string fish(const std::string &name, const std::vector<Entry> &entries) {
  std::string fn = "__" + name + "_words";
  std::string s = "# " + name + " completion\n";
  s += "function " + fn + "\n  switch \"$argv[1]\"\n";
  for (const auto &e : entries) {
    s += "    case " + sq(e.path) + "\n      switch \"$argv[2]\"\n";
    for (const auto &[opt, vals] : e.values) s += "        case " + sq(opt) + "\n          echo " + sq(joined(vals)) + "\n          return\n";
    s += "      end\n      echo " + sq(joined(e.words)) + "\n";
  }
  s += "  end\nend\n";
  s += "function __" + name + "_complete\n"
       "  set -l words (commandline -opc)\n"
       "  set -l p ''\n"
       "  for w in $words[2..-1]\n"
       "    if string match -q -- '-*' $w\n      continue\n    end\n"
       "    set -l next (string trim -- \"$p $w\")\n"
       "    if test -n \"$(" + fn + " $next '')\"\n      set p $next\n    else\n      break\n    end\n"
       "  end\n"
       "  string split ' ' -- (" + fn + " $p $words[-1])\n"
       "end\n";
  s += "complete -c " + name + " -f -a '(__" + name + "_complete)'\n";
  return s;
}

} // namespace

std::string completionScript(const CommandSpec &root, std::string_view shell) {
  std::vector<Entry> entries;
  collect(root, "", entries);
  const std::string &name = root.config().name;
  if (shell == "bash") return bashOrZsh(name, entries, false);
  if (shell == "zsh") return bashOrZsh(name, entries, true);
  if (shell == "fish") return fish(name, entries);
  throw UsageError{"The value '" + std::string(shell) +
                       "' is invalid for '--generate-completion-script <shell>'",
                   {}};
}

} // namespace cli
