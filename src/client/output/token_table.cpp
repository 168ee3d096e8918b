/*
 * Builds the scoped-token table. printTokenTable parses the body and turns each token object into
 * a TokenRow of terminal-escaped texts, widening the LABEL and VMs columns as it goes. The final
 * widths are known only after every row is built, so all rows are collected before any line is
 * printed.
 */
#include "client/output/token_table.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <unistd.h>

#include "client/output/printers.hpp"
#include "client/terminal.hpp"
#include "client/text/reply_fields.hpp"
#include "client/text/text.hpp"

namespace {

using Value = nlohmann::json;

struct TokenRow {
  std::string id, label, vms, scope, status;
};

// The VM names joined with ","; empty unless "vmNames" is an array of texts.
std::string joinedVMs(const Value &token) {
  std::string out;
  if (const Value *names = fields::arrayOf(token, "vmNames", fields::isText))
    for (const Value &name : *names)
      out += (out.empty() ? "" : ",") + name.get<std::string>();
  return out;
}

// LABEL and VMs are measured and padded in user-perceived characters and never cut.
std::string line(const TokenRow &row, size_t labelWidth, size_t vmsWidth) {
  // TOKEN ID takes 38 columns and two spaces, and SCOPE takes 12 columns. LABEL and VMs carry
  // their own gap in their widths, so no separator is added after them.
  return text::padUtf16(row.id, 38) + "  " + text::padGraphemes(row.label, labelWidth) +
         text::padGraphemes(row.vms, vmsWidth) + text::padUtf16(row.scope, 12) + row.status;
}

// The server's text as it shows: on a terminal its control characters are escaped, and a
// width counts the escapes.
std::string shown(const Value &token, std::string_view key) {
  return terminal::forTerminal(fields::textOr(token, key, ""), STDOUT_FILENO);
}

} // namespace

void printTokenTable(const http::Reply &reply) {
  auto body = parseBody(reply);
  // An empty object is refused as well, so "{}" reports a failure rather than "No scoped tokens.".
  const Value *tokens = body && body->is_object() && !body->empty()
                            ? fields::arrayOf(*body, "tokens", fields::isObject)
                            : nullptr;
  if (tokens == nullptr) {
    // A 2xx reply with a malformed body has no transport error, so it reports "unknown error".
    printLine("❌ Failed to load tokens: " +
              (reply.error ? reply.error->description : std::string("unknown error")));
    return;
  }
  if (tokens->empty()) {
    printLine("No scoped tokens.");
    return;
  }
  std::vector<TokenRow> rows;
  // These are the minimum widths for the header words. Rows can only widen them.
  size_t labelWidth = 8;
  size_t vmsWidth = 6;
  for (const Value &token : *tokens) {
    TokenRow &row =
        rows.emplace_back(TokenRow{shown(token, "tokenId"), shown(token, "label"),
                                   terminal::forTerminal(joinedVMs(token), STDOUT_FILENO),
                                   shown(token, "scope"), shown(token, "status")});
    // Width is measured after escaping, so escapes count toward it. The +2 keeps at least two
    // spaces before the next column: a 10-character label makes labelWidth 12.
    labelWidth = std::max(labelWidth, text::graphemeCount(row.label) + 2);
    vmsWidth = std::max(vmsWidth, text::graphemeCount(row.vms) + 2);
  }
  std::string rule;
  // The 64 covers the fixed parts of the line: 38 for the id, 2 spaces, 12 for the scope and 12
  // more for the status.
  for (size_t i = 0; i < labelWidth + vmsWidth + 64; ++i)
    rule += "─";
  printLine(rule);
  printLine(line({"TOKEN ID", "LABEL", "VMs", "SCOPE", "STATUS"}, labelWidth, vmsWidth));
  printLine(rule);
  for (const TokenRow &row : rows)
    printLine(line(row, labelWidth, vmsWidth));
  printLine(rule);
  // Pluralised by count, e.g. "1 token" and "3 tokens".
  printLine(std::to_string(rows.size()) + " token" + (rows.size() == 1 ? "" : "s"));
}
