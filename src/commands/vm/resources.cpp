/*
 * Implements `resources`, which makes one GET of /vm/resources and shows a guest CPU and memory
 * sample. The body must be a JSON object with "result" equal to "success" under a success status;
 * it is then decoded into GuestResources with a message naming the failing key, and checked by
 * isPlausible. Only then is the raw body printed for JSON, or printSample writes a text summary.
 * Every failure goes through reportResourcesFailure, which throws: a validation error in text
 * mode, or a JSON error object and exit code 1.
 */
#include "commands/vm/resources.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/text/decode.hpp"
#include "client/text/json.hpp"
#include "client/text/text.hpp"

namespace {

using JSON = nlohmann::json;

std::string printfText(const char *format, double value, const char *unit = "") {
  char buffer[64];
  // Output longer than the 64-byte buffer is truncated by snprintf. Formats with a single
  // conversion ignore the unit argument.
  std::snprintf(buffer, sizeof buffer, format, value, unit);
  return buffer;
}

// Reads one field of `object` into `out`; a description of the failure
// (naming the key by its path) when it does not decode.
template <class T>
std::optional<std::string> field(const JSON &object, std::string_view path, std::string_view key,
                                 std::optional<T> &out, const char *typeName) {
  // A false result means the key is present with a value that does not decode; a missing key is
  // not an error here.
  if (!decode::optionalField(object, key, out))
    return "The value of \"" + std::string(path) + "\" is not " + typeName + ".";
  return std::nullopt;
}

template <class T>
std::optional<std::string> required(const JSON &object, std::string_view path, std::string_view key,
                                    T &out, const char *typeName) {
  std::optional<T> value;
  // For example, "cpuCount": "4" gives "The value of \"sample.cpuCount\" is not a 64-bit integer."
  if (auto error = field(object, path, key, value, typeName))
    return error;
  if (!value)
    return "No value for the key \"" + std::string(path) + "\".";
  out = std::move(*value);
  return std::nullopt;
}

constexpr const char *kText = "a text";
constexpr const char *kUnsigned = "an unsigned 64-bit integer";
constexpr const char *kSigned = "a 64-bit integer";
constexpr const char *kNumber = "a number";

std::optional<std::string> decodeSample(const JSON &s, GuestResources::Sample &out) {
  // Every call in the braced list runs, left to right, before any result is checked, so later
  // fields are still filled after an earlier failure. The first error in list order is the one
  // returned.
  for (auto error : {
           required(s, "sample.sequence", "sequence", out.sequence, kUnsigned),
           field(s, "sample.cpuPercent", "cpuPercent", out.cpuPercent, kNumber),
           required(s, "sample.cpuCount", "cpuCount", out.cpuCount, kSigned),
           required(s, "sample.memoryTotalBytes", "memoryTotalBytes", out.memoryTotalBytes,
                    kUnsigned),
           required(s, "sample.memoryUsedBytes", "memoryUsedBytes", out.memoryUsedBytes, kUnsigned),
           field(s, "sample.memoryAvailableBytes", "memoryAvailableBytes", out.memoryAvailableBytes,
                 kUnsigned),
           field(s, "sample.swapTotalBytes", "swapTotalBytes", out.swapTotalBytes, kUnsigned),
           field(s, "sample.swapUsedBytes", "swapUsedBytes", out.swapUsedBytes, kUnsigned),
       })
    if (error)
      return error;
  return std::nullopt;
}

std::optional<text::TimePoint> parseSampleDate(const std::string &text) {
  // The date is read with the `true` form first and the `false` form only when that fails.
  if (auto t = text::parseInternetDate(text, true))
    return t;
  return text::parseInternetDate(text, false);
}

// The tests a sample must pass before it is shown.
bool isPlausible(const GuestResources &r, const std::string &name) {
  const auto &s = r.sample;
  // The sample must carry the requested VM name, at least one CPU, a nonzero memory total and no
  // more memory used than the total. A readable date is also required, which statusWord relies on.
  if (!parseSampleDate(r.sampledAt) || r.name != name || s.cpuCount <= 0 ||
      s.memoryTotalBytes == 0 || s.memoryUsedBytes > s.memoryTotalBytes)
    return false;
  if (s.cpuPercent)
    return std::isfinite(*s.cpuPercent) && *s.cpuPercent >= 0 && *s.cpuPercent <= 100;
  return true;
}

std::string statusWord(const GuestResources &r) {
  // In the dates' own unit: the clock's nanoseconds cannot hold every year a sample may carry.
  const auto now = std::chrono::floor<text::TimePoint::duration>(std::chrono::system_clock::now());
  // This dereferences the parsed date without a check, so statusWord may be called only on a
  // sample that passed isPlausible.
  double age = std::chrono::duration<double>(now - *parseSampleDate(r.sampledAt)).count();
  // An age over 5 seconds is stale. A date in the future gives a negative age and counts as fresh.
  if (age > 5)
    return "Stale (last known sample)";
  return r.sample.cpuPercent ? "Live" : "CPU warming up";
}

void printSample(const GuestResources &r) {
  const auto &s = r.sample;
  std::string cpu = s.cpuPercent ? printfText("%.1f%%", *s.cpuPercent) : "Unavailable";
  double usedShare =
      static_cast<double>(s.memoryUsedBytes) / static_cast<double>(s.memoryTotalBytes) * 100.0;
  printLine("VM: " + r.name);
  printLine("Status: " + statusWord(r));
  printLine("Sampled: " + r.sampledAt);
  printLine("CPU: " + cpu + " · " + std::to_string(s.cpuCount) + " vCPUs");
  printLine("Memory: " + formatMemorySize(s.memoryUsedBytes) + " / " +
            formatMemorySize(s.memoryTotalBytes) + " (" + printfText("%.1f%%", usedShare) + ")");
  // Optional fields that are absent print as "Unavailable".
  printLine("Available: " + formatMemorySize(s.memoryAvailableBytes));
  printLine("Swap: " + formatMemorySize(s.swapUsedBytes) + " / " +
            formatMemorySize(s.swapTotalBytes));
}

// The reader's message without its "[json.exception.parse_error.101] " tag.
std::string parseErrorText(const JSON::exception &e) {
  std::string_view what = e.what();
  // Text is stripped only when the message starts with "[" and has a "] ", so "[x] parse error"
  // becomes "parse error".
  if (auto end = what.find("] "); what.starts_with("[") && end != std::string_view::npos)
    what.remove_prefix(end + 2);
  return std::string(what);
}

} // namespace

std::variant<GuestResources, std::string> decodeGuestResources(const JSON &object) {
  if (!object.is_object())
    return std::string("The data is not a JSON object.");
  GuestResources r;
  if (auto e = required(object, "name", "name", r.name, kText))
    return *e;
  if (auto e = required(object, "sampledAt", "sampledAt", r.sampledAt, kText))
    return *e;
  auto sample = object.find("sample");
  // A null sample counts as missing, while a present non-object gets its own message.
  if (sample == object.end() || sample->is_null())
    return std::string("No value for the key \"sample\".");
  if (!sample->is_object())
    return std::string("The value of \"sample\" is not an object.");
  if (auto e = decodeSample(*sample, r.sample))
    return *e;
  return r;
}

std::string formatMemorySize(std::optional<std::uint64_t> bytes) {
  if (!bytes)
    return "Unavailable";
  // Below 1024 the count is printed in whole bytes, for example "512 B".
  if (*bytes < 1024)
    return std::to_string(*bytes) + " B";
  static const char *const units[] = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(*bytes) / 1024.0;
  size_t unit = 0;
  // Division stops below 1024 or at TiB: 1536 gives "1.5 KiB", 3×1024³ gives "3.0 GiB", and 2048
  // TiB stays "2048.0 TiB".
  while (value >= 1024.0 && unit + 1 < std::size(units)) {
    value /= 1024.0;
    ++unit;
  }
  return printfText("%.1f %s", value, units[unit]);
}

const cli::CommandConfig &Resources::configuration() {
  static const cli::CommandConfig c = cli::commandConfig(
      "resources", "Request one live guest CPU and memory sample.",
      {"resources ubuntu", "resources win11 --format json"},
      "Requires a running VM and current Guest Tools (Linux, macOS or Windows). No "
      "watching or background sampling. If the first sample has no CPU reading, the "
      "app samples again a second later.");
  return c;
}

void Resources::declare(cli::Options &o) {
  remote.declare(o);
  output.declare(o);
  o.argument(name, "name", "VM name");
}

void Resources::validate() {
  if (output.format != "text" && output.format != "json")
    throw cli::ValidationError("--format must be text or json");
}

void reportResourcesFailure(const std::string &message, const Resources &command) {
  // This never returns normally, so callers may treat the code after a call as reached only on
  // success.
  if (!command.output.isJSON())
    throw cli::ValidationError("Resources unavailable: " + message);
  // In JSON mode the error is printed on standard output as {"result":"error","message":…} before
  // exit code 1.
  auto text = json::write(JSON{{"result", "error"}, {"message", message}});
  if (!text)
    throw std::runtime_error("The error cannot be written as JSON.");
  printLine(*text);
  throw cli::ExitCode{1};
}

void Resources::run() {
  ResolvedConfig config = resolveConnection(remote);
  std::string url = apiURLOrThrow(config, "/vm/resources", {{"name", name}});
  RequestResult answer;
  try {
    answer = sendRequest(url, config.token, "GET");
  } catch (const std::exception &e) {
    // The report throws, so `answer` is never read after a failed send.
    reportResourcesFailure(e.what(), *this);
  }
  std::string status = std::to_string(answer.status);
  JSON body;
  try {
    body = json::readOrThrow(answer.body);
  } catch (const JSON::exception &e) { // unreadable, or a number it cannot hold
    reportResourcesFailure("Invalid resources response (HTTP " + status + "): " + parseErrorText(e),
                           *this);
  }
  if (!body.is_object())
    reportResourcesFailure("Invalid resources response (HTTP " + status + ")", *this);

  const JSON *result = json::member(body, "result");
  // Success needs a success status, a non-empty object and a text "result" equal to "success";
  // anything else is a refusal.
  bool success = isSuccessStatus(answer.status) && !body.empty() && result && result->is_string() &&
                 result->get<std::string>() == "success";
  if (!success) {
    if (output.isJSON()) {
      // In JSON mode a refusal echoes the server's body, with invalid UTF-8 replaced, and exits
      // with 1.
      printLine(text::utf8Lossy(answer.body));
      throw cli::ExitCode{1};
    }
    const JSON *message = json::member(body, "message");
    // Without a text message the status stands in, as in "Resources unavailable: HTTP 503".
    throw cli::ValidationError("Resources unavailable: " + (message && message->is_string()
                                                                ? message->get<std::string>()
                                                                : "HTTP " + status));
  }

  auto decoded = decodeGuestResources(body);
  if (auto *error = std::get_if<std::string>(&decoded))
    reportResourcesFailure("Invalid guest resource sample: " + *error, *this);
  const auto &resources = std::get<GuestResources>(decoded);
  // The sample is checked against the name that was asked for, not only the name in the reply.
  if (!isPlausible(resources, name))
    reportResourcesFailure("Invalid guest resource sample", *this);

  if (output.isJSON())
    printLine(text::utf8Lossy(answer.body));
  else
    printSample(resources);
}
