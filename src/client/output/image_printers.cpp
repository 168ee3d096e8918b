/*
 * Prints the images group's listings. Each show function passes its printer to fetchAndPrint, and
 * each printer lets listingObject or printListingFailure handle failed replies and other output
 * formats before drawing text. The catalog table escapes its cells for the terminal and then pads
 * them with padCatalogCell. The untracked list sizes files with formatFileSize, which works in
 * integer arithmetic with its own half-to-even rounding. The download status view falls back to
 * printing the body text when the answer has no downloads array.
 */
#include "client/output/image_printers.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <vector>

#include "client/net/performers.hpp"
#include "client/output/listing_reply.hpp"
#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using Value = nlohmann::json;

// The texts under `key`, two spaces before each, or "  (none)".
void printNames(const Value &object, std::string_view key) {
  // A missing key and an empty array both print the placeholder.
  const Value *names = fields::arrayOf(object, key, fields::isText);
  if (names == nullptr || names->empty()) {
    printLine("  (none)");
    return;
  }
  for (const Value &name : *names)
    printLine("  " + name.get<std::string>());
}

// The padded catalog columns type, alias, name and file; the status column
// that follows them is not padded. A cell is escaped for the terminal before
// it is measured: the width is what shows.
std::string catalogCells(const std::array<std::string, 4> &cells) {
  // Four fixed widths for type, alias, name and file: 7+22+28+38 = 95 characters before the status
  // text.
  constexpr std::array<size_t, 4> widths = {7, 22, 28, 38};
  std::string out;
  for (size_t i = 0; i < cells.size(); ++i)
    out += padCatalogCell(terminal::forTerminal(cells[i], STDOUT_FILENO), widths[i]);
  return out;
}

// A catalog whose key is missing, or which arrayOf rejects, adds no rows.
void printCatalogRows(const Value &catalog, std::string_view key, std::string_view typeLabel) {
  const Value *entries = fields::arrayOf(catalog, key, fields::isObject);
  if (entries == nullptr)
    return;
  for (const Value &entry : *entries) {
    std::string row =
        catalogCells({std::string(typeLabel), fields::textOr(entry, "alias", ""),
                      fields::textOr(entry, "name", ""), fields::textOr(entry, "file", "")});
    row += fields::isTrue(entry, "downloaded") ? "✓ Downloaded" : "Not Downloaded";
    if (fields::isTrue(entry, "custom"))
      row += " [custom]";
    printLine(row);
  }
}

// "%.0f" of the percentage: a huge fraction writes all of its 300-odd digits.
std::string percentText(double fraction) {
  // %.0f rounds where the download bar truncates: 0.456 shows as "46%".
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0f%%", fraction * 100);
  return buffer;
}

} // namespace

void showImages(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printImages);
}

void printImages(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  printLine("\nISO images:\n");
  printNames(*object, "iso");
  printLine("\nIPSW images (macOS):\n");
  printNames(*object, "ipsw");
  printLine("");
}

void showUntrackedImages(const std::string &url, const std::string &token,
                         std::string_view format) {
  fetchAndPrint(url, token, format, printUntrackedImages);
}

void printUntrackedImages(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  const Value *files = fields::arrayOf(*object, "files", fields::isObject);
  if (files == nullptr || files->empty()) {
    printLine("\nNo untracked files — every file in the images folder is accounted for.\n");
    return;
  }
  printLine("\nUntracked files (not in the catalog, not attached to any VM/snapshot/template):\n");
  for (const Value &file : *files)
    printLine("  " + fields::textOr(file, "file", "") + "  (" +
              formatFileSize(fields::truncatedWholeNumber(file, "fileSize").value_or(0)) +
              ", modified " + fields::textOr(file, "modifiedDate", "") + ")");
  printLine("");
}

void showImageCatalog(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printImageCatalog);
}

void printImageCatalog(const http::Reply &reply, std::string_view format) {
  auto object = listingObject(reply, format);
  if (!object)
    return;
  const std::string header = catalogCells({"TYPE", "ALIAS", "NAME", "FILE"}) + "STATUS";
  printLine("\n" + header);
  std::string rule;
  // One "─" for each user-perceived character of the header: 95 for the padded cells plus 6 for
  // "STATUS" gives 101.
  for (size_t i = text::graphemeCount(header); i > 0; --i)
    rule += "─";
  printLine(rule);
  // Rows come in this order: every macOS entry, then every Linux entry labelled "ISO".
  printCatalogRows(*object, "macos", "macOS");
  printCatalogRows(*object, "linux", "ISO");
  printLine("");
}

void showDownloadStatus(const std::string &url, const std::string &token, std::string_view format) {
  fetchAndPrint(url, token, format, printDownloadStatus);
}

void printDownloadStatus(const http::Reply &reply, std::string_view format) {
  if (printListingFailure(reply, format))
    return;
  auto object = parseBody(reply);
  const Value *downloads = object && object->is_object()
                               ? fields::arrayOf(*object, "downloads", fields::isObject)
                               : nullptr;
  // An answer that is not an object with a downloads array is shown as its body text.
  if (downloads == nullptr) {
    printLine(bodyText(reply));
    return;
  }
  std::vector<std::string> rows;
  for (const Value &download : *downloads) {
    std::string status = fields::textOr(download, "status", "?");
    // Only active downloads are listed; a missing status reads "?" and is skipped.
    if (status != "downloading" && status != "resolving")
      continue;
    // A missing progress shows as "0%".
    double progress = json::extractNumber(json::member(download, "progress")).value_or(0);
    rows.push_back("  " + fields::textOr(download, "file", "?") + "  [" + status + "]  " +
                   percentText(progress));
  }
  if (rows.empty()) {
    printLine("No active downloads.");
    return;
  }
  printLine("\nActive downloads:\n");
  for (const std::string &row : rows)
    printLine(row);
  printLine("\nTo cancel: zemk images cancel <alias|name>\n");
}

std::string padCatalogCell(std::string_view text, size_t width) {
  // A 6-character alias in the 7-wide column is padded to 7. A 7-character one is cut to 6 plus a
  // space, since only text shorter than the width is padded.
  if (text::graphemeCount(text) < width)
    return text::padGraphemes(text, width);
  return text::graphemePrefix(text, width - 1) + " ";
}

std::string formatFileSize(int64_t bytes) {
  if (bytes == 0)
    return "Zero KB";
  const std::string sign = bytes < 0 ? "-" : "";
  // Negating in uint64 keeps the lowest int64 value exact: its magnitude 2^63 fits, where negating
  // it as int64 would overflow.
  const uint64_t n = bytes < 0 ? 0 - static_cast<uint64_t>(bytes) : static_cast<uint64_t>(bytes);
  if (n == 1)
    return sign + "1 byte";
  if (n < 1000)
    return sign + std::to_string(n) + " bytes";
  struct Unit {
    const char *name;
    int decimals;
  };
  static constexpr std::array<Unit, 6> units = {
      {{"KB", 0}, {"MB", 1}, {"GB", 2}, {"TB", 2}, {"PB", 2}, {"EB", 2}}};
  size_t unit = 0;
  uint64_t divisor = 1000;
  // Moves up while there are at least 1000 of the current unit. For 1500000: 1500000 / 1000 =
  // 1500, so the divisor becomes 1000000; 1500000 / 1000000 = 1, so the loop stops at MB. EB is
  // the last unit, so the divisor stops at 1e18 and cannot overflow.
  while (unit + 1 < units.size() && n / divisor >= 1000) {
    divisor *= 1000;
    ++unit;
  }
  uint64_t scale = 1; // 10^decimals
  for (int i = 0; i < units[unit].decimals; ++i)
    scale *= 10;
  // n / divisor with `decimals` digits, rounded half to even, in whole units of 1/scale.
  const uint64_t step = divisor / scale;
  uint64_t scaled = n / step;
  const uint64_t rest = n % step;
  if (rest * 2 > step || (rest * 2 == step && scaled % 2 == 1))
    ++scaled;
  std::string out = sign + std::to_string(scaled / scale);
  // Fraction digits are zero-padded to `decimals` and trailing zeros dropped. For GB, 205 becomes
  // "2.05", 250 becomes "2.5" and 200 just "2".
  if (scaled % scale != 0) {
    std::string fraction = std::to_string(scaled % scale);
    fraction.insert(0, static_cast<size_t>(units[unit].decimals) - fraction.size(), '0');
    out += "." + fraction.substr(0, fraction.find_last_not_of('0') + 1);
  }
  return out + " " + units[unit].name;
}
