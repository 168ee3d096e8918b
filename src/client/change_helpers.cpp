#include "client/change_helpers.hpp"

#include <algorithm>
#include <vector>

#include "cli/command.hpp"
#include "client/net/performers.hpp"
#include "client/output/printers.hpp"
#include "client/text/json.hpp"

namespace {

bool answered(const http::Reply &reply) {
  return !reply.error && reply.hasResponse() && reply.body && isSuccessStatus(reply.status);
}

bool isErrorResult(const nlohmann::json &body) {
  auto result = body.find("result");
  return result != body.end() && result->is_string() && *result == "error";
}

// The webhook list of the configuration read; nothing when no configuration came back (2xx, a
// JSON object, no error result) or its list is not one this client can rebuild whole.
std::optional<std::vector<std::string>> storedWebhookURLs(const http::Reply &reply) {
  auto body = answered(reply) ? parseBody(reply) : std::nullopt;
  if (!body || !body->is_object() || isErrorResult(*body))
    return std::nullopt;
  return webhookURLsOf(*body);
}

// Why the read gave no list: a failure or an error result as the action printer shows it; a
// successful answer that holds no usable configuration as a decoding failure.
void printFailedRead(const http::Reply &reply) {
  auto body = answered(reply) ? parseBody(reply) : std::nullopt;
  if (answered(reply) && !(body && body->is_object() && isErrorResult(*body)))
    printLine("❌ Failed to decode response");
  else
    printActionResult(reply);
}

} // namespace

std::optional<std::string> parseInstallationID(const http::Reply &reply) {
  auto body = parseBody(reply);
  if (!body || !body->is_object())
    return std::nullopt;
  auto id = body->find("installationId");
  if (id == body->end() || !id->is_string())
    return std::nullopt;
  return id->get<std::string>();
}

std::string fetchInstallationID(const ResolvedConfig &config) {
  std::string url = apiURLOrThrow(config, "/api/installation-id");
  auto id = parseInstallationID(http::send(apiRequest(url, config.token)));
  if (!id)
    throw cli::ValidationError("Failed to fetch installation ID from server.");
  return *id;
}

void patchVM(std::string_view targetKey, const std::string &target, const ResolvedConfig &config,
             const url::Query &changes) {
  if (changes.empty())
    throw cli::ValidationError("Specify at least one option to change.");
  url::Query query{{std::string(targetKey), target}};
  query.insert(query.end(), changes.begin(), changes.end());
  sendActionRequest(apiURLOrThrow(config, "/vm/patch", query), config.token);
}

void printListResponse(const http::Reply &reply, std::string_view format, std::string_view key,
                       const RowPrinter &printRows, const AfterRowsHook &afterRows) {
  auto body = parseBody(reply);
  if (!body || !body->is_object()) {
    printLine("❌ Failed to decode response");
    return;
  }
  if (isJSONFormat(format)) {
    printLine(bodyText(reply));
    return;
  }
  if (printResultError(*body))
    return;
  // Any other answer to a failed request says nothing about the list: never "(none)".
  if (printFailedStatus(reply))
    return;
  auto rows = body->find(std::string(key));
  if (rows != body->end() && rows->is_array() && !rows->empty() &&
      std::all_of(rows->begin(), rows->end(),
                  [](const nlohmann::json &row) { return row.is_object(); }))
    printRows(*rows);
  else
    printLine("(none)");
  if (afterRows)
    afterRows(*body);
}

void showListResponse(const std::string &url, const std::string &token, std::string_view format,
                      std::string_view key, const RowPrinter &printRows,
                      const AfterRowsHook &afterRows) {
  performGET(url, token, [&](const http::Reply &reply) {
    printListResponse(reply, format, key, printRows, afterRows);
  });
}

void editWebhookURLs(std::string_view targetKey, const std::string &target,
                     const ResolvedConfig &config, const std::optional<std::string> &add,
                     const std::optional<std::string> &remove, bool clear, bool list) {
  std::string path = targetKey == "template" ? "/vm/template/full-config" : "/vm/full-config";
  std::string url = apiURLOrThrow(config, path, {{std::string(targetKey), target}});
  http::Reply reply = http::send(apiRequest(url, config.token));
  const std::optional<std::vector<std::string>> stored = storedWebhookURLs(reply);

  // Without the stored list there is nothing to show, and a change would replace it with a
  // list that lacks its entries: show why the read failed and write nothing. Only a clear
  // needs no stored list. Nothing is written in list mode.
  if (!stored && (list || !clear)) {
    printFailedRead(reply);
    return;
  }
  if (list) {
    if (stored->empty())
      printLine("(none)");
    for (const auto &u : *stored)
      printLine(u);
    return;
  }

  std::vector<std::string> urls =
      editWebhookList(clear ? std::vector<std::string>{} : *stored,
                      add && !add->empty() ? add : std::nullopt, remove);
  patchVM(targetKey, target, config, {{"webhookUrls", webhookURLsText(urls, true)}});
}

std::optional<std::vector<std::string>> webhookURLsOf(const nlohmann::json &configuration) {
  auto stored = configuration.find("webhookUrls");
  if (stored == configuration.end() || stored->is_null())
    return std::vector<std::string>{};
  if (!stored->is_array() || !std::all_of(stored->begin(), stored->end(),
                                          [](const nlohmann::json &v) { return v.is_string(); }))
    return std::nullopt;
  return stored->get<std::vector<std::string>>();
}

std::vector<std::string> editWebhookList(std::vector<std::string> urls,
                                         const std::optional<std::string> &add,
                                         const std::optional<std::string> &remove) {
  if (add && std::find(urls.begin(), urls.end(), *add) == urls.end())
    urls.push_back(*add);
  if (remove)
    urls.erase(std::remove(urls.begin(), urls.end(), *remove), urls.end());
  return urls;
}

std::string webhookURLsText(const std::vector<std::string> &urls, bool escapeSlashes) {
  return json::write(nlohmann::json(urls), {.escapeSlashes = escapeSlashes}).value_or("[]");
}
