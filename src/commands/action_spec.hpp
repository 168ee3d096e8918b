#pragma once
// Commands that send one GET to a path of their own and print the answer (the
// snapshot, checkpoint, linked-clone, template, image and network commands,
// and the library organisation of VMs, templates and snapshots): each is a
// declaration and one runner does the work.
//
// An `ActionSpec` declares one command: its configuration, the request path,
// how the connection is resolved, how a URL that cannot be built is reported,
// its fields in order, the pairs of which exactly one must be given, and the
// view that prints the answer (none: an action result). A field is a
// positional argument, an option, a flag or a fixed item with no option behind
// it; the order of the fields is the order of the query items, never the order
// typed. A field says when its item travels (always, only when given, only
// when not empty, or what it sends when not given) and what a flag sends when
// set or not set. An integer option is checked while the command line is
// parsed and travels as its decimal text. A spec may send its items in an order
// of its own, naming the fields.
//
// Running a command: the exactly-one checks (while the command line is
// parsed); the query items built and encoded (a colour name read); the
// connection resolved (which may check the token's permissions); the URL
// built; the request sent and its answer printed. A new command is one row of
// a group's table and one `using` line.

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.hpp"
#include "client/net/connection.hpp"
#include "client/net/url.hpp"

struct ActionField {
  enum class Kind { Argument, Option, Flag, Fixed };
  // When a text item travels: always (empty when not given), only when given
  // (also empty), only when it has at least one character.
  enum class Send { Always, IfGiven, IfNotEmpty };

  Kind kind = Kind::Option;
  std::string name; // as typed (without dashes) and the value name of an argument
  std::string key;  // query key; empty: the field sends nothing itself
  std::string help;
  std::string valueName; // an option's; empty: its name
  std::vector<std::string> completions;
  bool isOptional = false; // an argument that may be omitted
  bool isRequired = false; // an option that must be given
  bool isInteger = false;  // an option taking a whole number
  Send send = Send::Always;
  std::string fixedValue;                              // a fixed item's text
  std::optional<std::string> fallback;                 // sent when not given
  std::string fallbackField;                           // or: that field's value
  std::optional<std::string> whenSet, whenUnset;       // what a flag sends
  std::string path;                                    // a flag's: the request path while set
  std::function<std::string(std::string_view)> encode; // what travels, made from the typed text

  // Modifiers for the rows of a table.
  ActionField &optional(); // an argument that may be omitted
  ActionField &required(); // an option that must be given
  ActionField &integer();
  ActionField &byDefault(std::string text);
  ActionField &byDefaultFrom(std::string field); // the value of another field
  ActionField &ifGiven();
  ActionField &ifNotEmpty();
  ActionField &sends(std::optional<std::string> set, std::optional<std::string> unset = {});
  ActionField &redirects(std::string path); // a flag that sends the request elsewhere
  ActionField &value(std::string name);     // an option's value name
  ActionField &values(std::vector<std::string> words);
  ActionField &encoded(std::function<std::string(std::string_view)> f);
};

// Rows of each kind. A flag sends `key` = "true" when set unless told otherwise.
ActionField argument(std::string name, std::string key, std::string help);
ActionField option(std::string name, std::string key, std::string help);
ActionField flag(std::string name, std::string key, std::string help);
ActionField fixedItem(std::string key, std::string value);

// Prints the answer of a GET of `url` in `format`.
using ActionView = void (*)(const std::string &url, const std::string &token,
                            std::string_view format);

// Resolves the connection of a command; ends the process when it cannot.
using ActionConnection = ResolvedConfig (*)(const RemoteOptions &remote);

struct ActionSpec {
  enum class URLFailure {
    Throw, // the validation error `urlMessage` (status 64)
    Exit,  // "❌ Failed to construct API URL" on standard output, status 1
  };
  struct OneOf {
    std::string first, second; // field names
    std::string message;
  };

  cli::CommandConfig config;
  std::string path;
  std::vector<ActionField> fields;
  URLFailure urlFailure = URLFailure::Throw;
  std::string urlMessage = "Failed to construct API URL";
  ActionConnection connect = resolveConnection;
  std::vector<OneOf> oneOf;
  std::vector<std::string> itemOrder; // field names; empty: the order of the fields
  // With a view the command carries --format and the view prints the answer;
  // without one the answer is printed as an action result.
  ActionView view = nullptr;

  // Modifiers for the rows of a table.
  ActionSpec &exitOnURLFailure();
  ActionSpec &urlFailureSays(std::string message);
  ActionSpec &connectedBy(ActionConnection resolve);
  ActionSpec &sendsInOrder(std::vector<std::string> fieldNames);
  ActionSpec &exactlyOne(std::string first, std::string second, std::string message);
  ActionSpec &shownBy(ActionView v);
  ActionSpec &examples(std::vector<std::string> lines);
  ActionSpec &discussion(std::string text);
};

// A command: its name, abstract, request path and fields.
ActionSpec action(std::string name, std::string abstract, std::string path,
                  std::vector<ActionField> fields);

// The typed values of one command, bound to its fields.
class ActionForm {
public:
  void declare(cli::Options &o, const ActionSpec &spec);
  void validate(const ActionSpec &spec) const;
  void run(const ActionSpec &spec) const;

  // The query items of the typed values, in field order; throws what an
  // encoder throws.
  url::Query query(const ActionSpec &spec) const;
  // The path: the spec's, or that of a set redirecting flag.
  std::string_view path(const ActionSpec &spec) const;

private:
  struct Slot {
    std::optional<std::string> value;
    bool isSet = false;
  };
  bool given(const ActionSpec &spec, std::string_view name) const;
  size_t index(const ActionSpec &spec, std::string_view name) const;
  std::optional<url::QueryItem> item(const ActionSpec &spec, size_t i) const;

  RemoteOptions remote_;
  OutputOptions output_;
  std::vector<Slot> slots_; // one per field, sized before binding
};

// The command the parser instantiates: `Lookup(Which)` is its declaration.
template <auto Lookup, auto Which> struct ActionCommand : cli::Command {
  static const ActionSpec &spec() { return Lookup(Which); }
  static const cli::CommandConfig &configuration() { return spec().config; }
  void declare(cli::Options &o) override { form.declare(o, spec()); }
  void validate() override { form.validate(spec()); }
  void run() override { form.run(spec()); }

  ActionForm form;
};

// The rows of `first` followed by those of `second`: a table or a list of
// fields made of parts.
template <class Row> std::vector<Row> joined(std::vector<Row> first, std::vector<Row> second) {
  first.insert(first.end(), std::make_move_iterator(second.begin()),
               std::make_move_iterator(second.end()));
  return first;
}

// A group of action commands: `Config()` is its configuration.
template <const cli::CommandConfig &(*Config)()> struct ActionGroup : cli::Command {
  static const cli::CommandConfig &configuration() { return Config(); }
};
