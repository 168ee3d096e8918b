#pragma once
// A host network's settings as label rows. The server formats every value as
// text; an answer with any other value is shown as it came.

#include <string>
#include <string_view>

#include "client/net/http.hpp"

// GET the caller's "/network/info?name=…" URL, printed by printNetworkInfo.
void showNetworkInfo(const std::string &url, const std::string &token, std::string_view format);
void printNetworkInfo(const http::Reply &reply, std::string_view format);
