#pragma once
// Views of a VM's memory balloon and of its usage statistics, as label rows.

#include <string>
#include <string_view>

#include "client/net/http.hpp"

// GET `url` (the caller's "/vm/balloon?name=…"), printed by printBalloonStatus.
void showBalloonStatus(const std::string &url, const std::string &token, std::string_view format);
// "Has Balloon" yes/no; with a balloon also the target and configured sizes in MB.
void printBalloonStatus(const http::Reply &reply, std::string_view format);

// GET `url` (the caller's "/vm/stats?name=…"), printed by printVMStats.
void showVMStats(const std::string &url, const std::string &token, std::string_view format);
// Five rows of server-made texts; an answer holding anything but texts is
// printed as it is.
void printVMStats(const http::Reply &reply, std::string_view format);
