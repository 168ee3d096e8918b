/*
 * Implements the `screenshot` command: it resolves the connection, picks the output path, builds
 * the query and hands the request URL, the token and the path to saveScreenshot. The JPEG quality
 * is sent as text from shortestDecimalText, which takes the shortest scientific form from
 * std::to_chars and rewrites it as plain decimals when the exponent lies from -4 to 15.
 */
#include "commands/vm/screenshot.hpp"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "cli/options.hpp"
#include "client/net/performers.hpp"
#include "client/output/screenshot.hpp"

std::string shortestDecimalText(double value) {
  if (std::isnan(value))
    return "nan";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  char buffer[64];
  // With a format and no precision, std::to_chars gives the shortest digits that read back as the
  // same double: one digit, an optional fraction, "e" and a signed exponent, far shorter than 64
  // bytes.
  auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  std::string_view text(buffer, static_cast<size_t>(end - buffer)); // "-8.5e-01"
  std::string sign = text.starts_with('-') ? "-" : "";
  text.remove_prefix(sign.size());
  size_t e = text.find('e');
  int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
  std::string mantissa(text.substr(0, e));
  // Zero always takes the plain form; other values keep the exponent when it is below -4 or at
  // least 16, padded to two digits, so 1e-5 gives "1e-05" and 1e16 gives "1e+16".
  if (value != 0 && (exponent < -4 || exponent >= 16)) {
    std::string digits = std::to_string(std::abs(exponent));
    return sign + mantissa + "e" + (exponent < 0 ? "-" : "+") + (digits.size() < 2 ? "0" : "") +
           digits;
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.')
      digits += c;
  // The point goes after digit `exponent` (counting from 0).
  int point = exponent + 1;
  std::string whole, fraction;
  // Point at or before the first digit: 0.007 is "7e-03", so point is -2 and the result is "0." +
  // "00" + "7" = "0.007".
  if (point <= 0) {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    whole = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    // Point inside the digits: 12.5 is "1.25e+01", so digits "125" and point 2 give "12" and "5".
    whole = digits.substr(0, static_cast<size_t>(point));
    fraction = digits.substr(static_cast<size_t>(point));
  }
  return sign + whole + "." + (fraction.empty() ? "0" : fraction);
}

const cli::CommandConfig &Screenshot::configuration() {
  static const cli::CommandConfig c =
      cli::commandConfig("screenshot", "Take a screenshot of a running VM.",
                         {"screenshot ubuntu", "screenshot win11 --output ~/Desktop/win11.png",
                          "screenshot sequoia --format jpeg --quality 0.7"});
  return c;
}

void Screenshot::declare(cli::Options &o) {
  remote.declare(o);
  o.argument(name, "name", "VM name");
  o.option(output, "output", "Output file path (default: <name>-<timestamp>.png/.jpg)", "path");
  o.option(format, "format", "Image format: png or jpeg (default: png)", "png|jpeg")
      .values({"png", "jpeg"});
  o.option(quality, "quality", "JPEG quality 0.1-1.0 (default: 0.85, jpeg only)", "0.1-1.0");
}

void Screenshot::run() {
  ResolvedConfig config = resolveConnection(remote);
  // Only "jpeg" selects the .jpg name and the quality item; every other format is named .png.
  bool jpeg = format == "jpeg";
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
  // An explicit --output is used as given; otherwise the file is "<name>-<seconds since the
  // epoch>" with the extension for the format.
  std::string path =
      output ? *output : name + "-" + std::to_string(seconds) + (jpeg ? ".jpg" : ".png");
  url::Query query{{"name", name}, {"format", format}};
  if (jpeg)
    query.push_back({"quality", shortestDecimalText(quality)});
  saveScreenshot(apiURLOrThrow(config, "/vm/screenshot", query), config.token, path);
}
