#pragma once
// Shared services of the commands that change or list a VM's or a template's
// configuration. The target key names the object: "name" for a VM, "template"
// for a template; its value is the name as typed. Every request is a GET with
// the token, sent on the shared session.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/connection.hpp"
#include "client/net/http.hpp"
#include "client/net/url.hpp"

// The server's installation id (key material of encryptSecret), from GET
// "/api/installation-id". Throws cli::ValidationError "Failed to fetch
// installation ID from server." when no text id came back, "Failed to
// construct API URL" when the URL cannot be built.
std::string fetchInstallationID(const ResolvedConfig &config);

// The text "installationId" of a reply whose body is a JSON object; the HTTP
// status is not looked at.
std::optional<std::string> parseInstallationID(const http::Reply &reply);

// GET "/vm/patch" with the target item first and then `changes` in their
// order, the answer printed by printActionResult. Throws cli::ValidationError
// "Specify at least one option to change." when `changes` is empty (nothing
// is sent) and "Failed to construct API URL".
void patchVM(std::string_view targetKey, const std::string &target, const ResolvedConfig &config,
             const url::Query &changes);

// Prints the rows of a list reply (an array of objects); called only with a
// non-empty array.
using RowPrinter = std::function<void(const nlohmann::json &rows)>;
// Called with the whole reply object after the rows (or "(none)").
using AfterRowsHook = std::function<void(const nlohmann::json &reply)>;

// The shared printer of the device, checkpoint and linked-clone lists. The
// transport error is not looked at: a body that is missing or not a JSON
// object prints "❌ Failed to decode response" (in either format); the
// "json" format prints the body; an error result with a message prints "❌ " +
// message; any other answer with a status outside 200-299 prints the HTTP
// error line; otherwise the array of objects under `key` goes to `printRows`,
// or "(none)" when it is empty, missing or of another shape; then `afterRows`.
void printListResponse(const http::Reply &reply, std::string_view format, std::string_view key,
                       const RowPrinter &printRows, const AfterRowsHook &afterRows = {});

// GET `url` (the list request of a device, checkpoint or linked-clone list) and print the
// answer with printListResponse.
void showListResponse(const std::string &url, const std::string &token, std::string_view format,
                      std::string_view key, const RowPrinter &printRows,
                      const AfterRowsHook &afterRows = {});

// Reads the webhook URL list of the VM or template ("/vm/full-config" or
// "/vm/template/full-config"), then either prints it (`list`: one URL a line,
// "(none)" when empty; nothing written) or writes
// back, through patchVM as the one item "webhookUrls", the list started empty
// (`clear`) or from the current one, `add` appended when not empty and not
// present, every `remove` entry dropped. A read that brings no configuration
// (transport error, non-2xx, a body that is not a JSON object, an error
// result), or a stored list that is not an array of texts, shows the failure
// and writes nothing, unless `clear` (without `list`) needs no current list: the
// failure is printed as the action printer prints it, a successful answer
// without a usable list as "❌ Failed to decode response". Throws what
// patchVM throws, and "Failed to construct API URL" when the read URL cannot
// be built.
void editWebhookURLs(std::string_view targetKey, const std::string &target,
                     const ResolvedConfig &config, const std::optional<std::string> &add,
                     const std::optional<std::string> &remove, bool clear, bool list);

// The webhook list of a configuration object: empty when its "webhookUrls" is missing or null;
// nothing when that member is anything else than an array of texts (a list that cannot be
// rebuilt without losing entries).
std::optional<std::vector<std::string>> webhookURLsOf(const nlohmann::json &configuration);

// The list after a change: `add` appended unless an equal entry is there, then every entry
// equal to `remove` dropped. Entries are compared as exact texts.
std::vector<std::string> editWebhookList(std::vector<std::string> urls,
                                         const std::optional<std::string> &add,
                                         const std::optional<std::string> &remove);

// The list as the "webhookUrls" value travels: a compact JSON array of texts.
std::string webhookURLsText(const std::vector<std::string> &urls, bool escapeSlashes);
