#include <gtest/gtest.h>

#include <optional>

#include "cli/parser.hpp"

namespace {

// A small tree: root (default "run") with a leaf, a group and a default leaf.
struct Captured {
  std::string name;
  std::optional<std::string> second;
  long n = 0;
  std::optional<double> ratio;
  std::string text = "preset";
  std::vector<std::string> tags;
  std::optional<std::string> choice;
  bool flag = false;
  std::string server;
};
Captured captured;

struct Leaf : cli::Command {
  Captured v;
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c = [] {
      cli::CommandConfig c;
      c.name = "leaf";
      c.abstract = "A leaf.";
      return c;
    }();
    return c;
  }
  void declare(cli::Options &o) override {
    o.argument(v.name, "name", "VM name");
    o.argument(v.second, "second", "Second");
    o.option(v.n, "n", "A number");
    o.option(v.ratio, "ratio", "A ratio");
    o.option(v.text, "text", "Some text", "words");
    o.option(v.tags, "tag", "Tags");
    o.option(v.choice, "choice", "Yes or no", "true|false",
             [](const std::string &t) -> std::string {
               if (t == "yes")
                 return "true";
               throw cli::ValidationError("Expected yes, not '" + t + "'.");
             });
    o.flag(v.flag, "flag", "A flag").short_('f');
    o.group("Connection Options", [&] { o.option(v.server, "server", "Server"); });
  }
  void run() override { captured = v; }
};

struct Defaulted : cli::Command {
  std::string server;
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c = [] {
      cli::CommandConfig c;
      c.name = "shell";
      c.abstract = "Default.";
      return c;
    }();
    return c;
  }
  void declare(cli::Options &o) override { o.option(server, "server", "Server"); }
  void run() override { captured.server = "shell:" + server; }
};

struct Validated : cli::Command {
  long n = 0;
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c = [] {
      cli::CommandConfig c;
      c.name = "checked";
      return c;
    }();
    return c;
  }
  void declare(cli::Options &o) override { o.option(n, "n", "Positive").required(); }
  void validate() override {
    if (n <= 0)
      throw cli::ValidationError("n must be positive");
  }
};

struct Group : cli::Command {
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c =
        cli::groupConfig("grp", "A group.", {cli::spec<Leaf>(), cli::spec<Validated>()});
    return c;
  }
};

// A group whose default subcommand takes the VM name, like `logs`.
struct ListingGroup : cli::Command {
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c = cli::groupConfig(
        "logs", "Defaults to a leaf.", {cli::spec<Leaf>(), cli::spec<Validated>()}, "leaf");
    return c;
  }
};

struct Root : cli::Command {
  static const cli::CommandConfig &configuration() {
    static cli::CommandConfig c = [] {
      cli::CommandConfig c;
      c.name = "zemk";
      c.abstract = "Root.";
      c.version = "2.0";
      c.subcommands = {cli::spec<Leaf>(), cli::spec<Group>(), cli::spec<Defaulted>(),
                       cli::spec<ListingGroup>()};
      c.defaultSubcommand = "shell";
      return c;
    }();
    return c;
  }
};

const cli::CommandSpec root = cli::spec<Root>();

cli::Parsed parse(std::vector<std::string> words) { return cli::parse(root, words); }

void run(std::vector<std::string> words) {
  captured = {};
  parse(std::move(words)).command->run();
}

std::string usageMessage(std::vector<std::string> words) {
  try {
    parse(std::move(words));
  } catch (const cli::UsageError &u) {
    return u.message;
  }
  return "(no error)";
}

TEST(Parser, ValuesReachTheirFields) {
  run({"leaf", "vm1", "two", "--n=-5", "--ratio", "0.5", "--text", "a b", "--tag", "x", "--tag",
       "y", "--choice", "yes", "-f", "--server", "h"});
  EXPECT_EQ(captured.name, "vm1");
  EXPECT_EQ(captured.second, "two");
  EXPECT_EQ(captured.n, -5);
  EXPECT_EQ(captured.ratio, 0.5);
  EXPECT_EQ(captured.text, "a b");
  EXPECT_EQ(captured.tags, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(captured.choice, "true");
  EXPECT_TRUE(captured.flag);
  EXPECT_EQ(captured.server, "h");
}

TEST(Parser, NegativeNumbersRepeatedOptionsAndDefaults) {
  run({"leaf", "vm1", "--n", "-5"});
  EXPECT_EQ(captured.n, -5);
  EXPECT_EQ(captured.text, "preset");
  EXPECT_FALSE(captured.second);
  run({"leaf", "vm1", "--n", "+5", "--ratio", "+0.5"});
  EXPECT_EQ(captured.n, 5);
  EXPECT_EQ(captured.ratio, 0.5);
  run({"leaf", "vm1", "--n", "1", "--n", "7", "--text="});
  EXPECT_EQ(captured.n, 7);
  EXPECT_EQ(captured.text, "");
  run({"leaf", "-3"});
  EXPECT_EQ(captured.name, "-3");
}

TEST(Parser, DoubleDashEndsOptions) {
  run({"leaf", "--", "-h", "--flag"});
  EXPECT_EQ(captured.name, "-h");
  EXPECT_EQ(captured.second, "--flag");
  EXPECT_FALSE(captured.flag);
}

TEST(Parser, DefaultSubcommandReceivesTheOptions) {
  auto p = parse({"--server", "mac"});
  EXPECT_EQ(p.path, (cli::Path{"shell"}));
  p.command->run();
  EXPECT_EQ(captured.server, "shell:mac");
  EXPECT_EQ(parse({}).path, (cli::Path{"shell"}));
}

TEST(Parser, DefaultSubcommandTakesTheWordsThatNameNoSubcommand) {
  auto p = parse({"logs", "vm1", "-f"});
  EXPECT_EQ(p.path, (cli::Path{"logs", "leaf"}));
  p.command->run();
  EXPECT_EQ(captured.name, "vm1");
  EXPECT_TRUE(captured.flag);
  EXPECT_EQ(parse({"logs", "checked", "--n", "1"}).path, (cli::Path{"logs", "checked"}));
  EXPECT_EQ(parse({"logs", "leaf", "checked"}).path, (cli::Path{"logs", "leaf"}));
}

TEST(Parser, UsageErrors) {
  struct Row {
    std::vector<std::string> words;
    std::string message;
  } rows[] = {
      {{"nosuch"}, "Unknown subcommand 'nosuch'"},
      {{"leaf"}, "Missing expected argument '<name>'"},
      {{"leaf", "a", "b", "c"}, "Unexpected argument 'c'"},
      {{"leaf", "a", "--bogus"}, "Unknown option '--bogus'"},
      {{"leaf", "a", "--n"}, "Missing value for '--n <n>'"},
      {{"leaf", "a", "--n", "--flag"}, "Missing value for '--n <n>'"},
      {{"leaf", "a", "--n", "x"}, "The value 'x' is invalid for '--n <n>'"},
      {{"leaf", "a", "--n", "99999999999999999999"},
       "The value '99999999999999999999' is invalid for '--n <n>'"},
      // One sign at most: "+-5" is no number.
      {{"leaf", "a", "--n", "+-5"}, "The value '+-5' is invalid for '--n <n>'"},
      {{"leaf", "a", "--n", "++5"}, "The value '++5' is invalid for '--n <n>'"},
      {{"leaf", "a", "--ratio", "+-0.5"}, "The value '+-0.5' is invalid for '--ratio <ratio>'"},
      {{"leaf", "a", "--choice", "MAYBE"},
       "The value 'MAYBE' is invalid for '--choice <true|false>': Expected yes, not 'MAYBE'."},
      {{"leaf", "a", "--flag=1"}, "Unexpected value '1' for '--flag'"},
      {{"grp", "checked"}, "Missing expected argument '--n <n>'"},
      {{"grp", "checked", "--n", "0"}, "n must be positive"},
      {{"grp", "nope"}, "Unknown subcommand 'nope'"},
  };
  for (const auto &r : rows)
    EXPECT_EQ(usageMessage(r.words), r.message) << r.words[0];
}

TEST(Parser, HelpAndVersionRequests) {
  auto helpPath = [](std::vector<std::string> words) -> std::optional<cli::Path> {
    try {
      parse(words);
    } catch (const cli::HelpRequest &h) {
      return h.path;
    }
    return std::nullopt;
  };
  EXPECT_EQ(helpPath({"--help"}), cli::Path{});
  EXPECT_EQ(helpPath({"help", "grp", "leaf"}), (cli::Path{"grp", "leaf"}));
  EXPECT_EQ(helpPath({"grp"}), cli::Path{"grp"});
  // A help flag wins over errors before it, not after "--".
  EXPECT_EQ(helpPath({"leaf", "--bogus", "-h"}), cli::Path{"leaf"});
  EXPECT_EQ(helpPath({"leaf", "x", "--", "-h"}), std::nullopt);
  EXPECT_THROW(parse({"--version"}), cli::VersionRequest);
}

TEST(Parser, HelpTextLayout) {
  std::string help = cli::helpText(root, {"leaf"}, 80);
  EXPECT_EQ(help.substr(0, help.find('\n')), "OVERVIEW: A leaf.");
  EXPECT_NE(help.find("USAGE: zemk leaf <name> [<second>] [--n <n>]"), std::string::npos);
  EXPECT_NE(help.find("\nARGUMENTS:\n  <name>                  VM name\n"), std::string::npos);
  EXPECT_NE(help.find("  --text <words>          Some text\n"), std::string::npos);
  EXPECT_NE(help.find("  -f, --flag              A flag\n"), std::string::npos);
  EXPECT_NE(help.find("\nCONNECTION OPTIONS:\n  --server <server>       Server\n"),
            std::string::npos);
  EXPECT_LT(help.find("\nOPTIONS:"), help.find("\nCONNECTION OPTIONS:"));
  std::string rootHelp = cli::helpText(root, {}, 80);
  EXPECT_NE(rootHelp.find("  shell (default)         Default.\n"), std::string::npos);
  EXPECT_NE(rootHelp.find("  --version               Show the version.\n"), std::string::npos);
  EXPECT_LT(rootHelp.find("  leaf "), rootHelp.find("  grp "));
}

TEST(Parser, ShortMessages) {
  auto message = [](std::vector<std::string> words) {
    try {
      parse(words);
    } catch (...) {
      return cli::shortMessage(root, std::current_exception(), 80);
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(message({"leaf"}), "Missing expected argument '<name>'");
  EXPECT_EQ(message({"--version"}), "2.0");
  EXPECT_EQ(message({"grp", "-h"}).substr(0, 19), "OVERVIEW: A group.\n");
  EXPECT_EQ(cli::shortMessage(root, std::make_exception_ptr(cli::ExitCode{3}), 80), "");
}

TEST(Parser, CompletionScriptsCoverTheTree) {
  for (const char *shell : {"bash", "zsh", "fish"}) {
    std::string s = cli::completionScript(root, shell);
    EXPECT_NE(s.find("'grp'"), std::string::npos) << shell;
    EXPECT_NE(s.find("--choice"), std::string::npos) << shell;
  }
  EXPECT_THROW(cli::completionScript(root, "tcsh"), cli::UsageError);
}

} // namespace
