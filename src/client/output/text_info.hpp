#pragma once
// Views of one object whose values are all texts: the server words every value
// and the client shows the texts as they are. Snapshot and checkpoint info
// leave out the rows that have no value.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"
#include "client/output/label_rows.hpp"

// The reply handling of these views: a transport error, no HTTP response, no
// body, an HTTP error status and JSON output as every printer handles them; a
// body that is not a JSON object whose values are all texts is printed as it
// is, and an object whose "result" is "error" with a "message" as "❌ " +
// message; each gives nothing. Otherwise the object to show.
std::optional<nlohmann::json> textObjectReply(const http::Reply &reply, std::string_view format);

// "Checkpoints" with the size in gigabytes when checkpointBytes is a text
// holding a whole decimal number (an optional sign, then digits only, within
// 64 bits) above 0; nothing otherwise.
std::optional<LabelRow> checkpointBytesRow(const nlohmann::json &object);

// The rows of a snapshot's or a checkpoint's info, without those whose value
// is missing, empty or "-" (a snapshot's missing "live" reads "No").
std::vector<LabelRow> snapshotInfoRows(const nlohmann::json &object);
std::vector<LabelRow> checkpointInfoRows(const nlohmann::json &object);

// GET `url` ("/vm/snapshot/info?name=…&snapshot=…"), printed by printSnapshotInfo.
void showSnapshotInfo(const std::string &url, const std::string &token, std::string_view format);
void printSnapshotInfo(const http::Reply &reply, std::string_view format);

// GET `url` ("/vm/checkpoint/info?name=…&checkpoint=…"), printed by printCheckpointInfo.
void showCheckpointInfo(const std::string &url, const std::string &token, std::string_view format);
void printCheckpointInfo(const http::Reply &reply, std::string_view format);
