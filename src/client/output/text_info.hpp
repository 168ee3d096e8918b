#pragma once
// Views of one object whose values the server has already formatted as texts: template,
// host network, snapshot and checkpoint info. An answer holding any value that is not a text
// is printed as it is; "result" "error" with a "message" is "❌ " + the message; otherwise
// label rows. Snapshot and checkpoint views leave out rows without a value ("-" or empty).

#include <string>
#include <string_view>

#include "client/net/http.hpp"

// GET `url` (the caller's "/vm/template/info?template=…"), printed by printTemplateInfo.
void showTemplateInfo(const std::string &url, const std::string &token, std::string_view format);
void printTemplateInfo(const http::Reply &reply, std::string_view format);

// GET `url` (the caller's "/network/info?name=…"), printed by printNetworkInfo.
void showNetworkInfo(const std::string &url, const std::string &token, std::string_view format);
void printNetworkInfo(const http::Reply &reply, std::string_view format);

// GET `url` (the caller's "/vm/snapshot/info?name=…&snapshot=…"), printed by printSnapshotInfo.
void showSnapshotInfo(const std::string &url, const std::string &token, std::string_view format);
void printSnapshotInfo(const http::Reply &reply, std::string_view format);

// GET `url` (the caller's "/vm/checkpoint/info?name=…&checkpoint=…"), printed by
// printCheckpointInfo.
void showCheckpointInfo(const std::string &url, const std::string &token, std::string_view format);
void printCheckpointInfo(const http::Reply &reply, std::string_view format);
