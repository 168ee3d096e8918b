#pragma once
// The reply handling of the host listings (image lists, devices, sources).
// Unlike the other views it never looks at the HTTP status: the body alone
// decides, so an error page is printed as it is and a JSON error report is
// shown whatever its status.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "client/net/http.hpp"

// Prints and returns true for: a transport error ("❌ API error: …"), no body
// ("❌ Empty response"), JSON output (the body unchanged).
bool printListingFailure(const http::Reply &reply, std::string_view format);

// Prints and gives nothing for: a transport error ("❌ API error: …"), no body
// ("❌ Empty response"), JSON output (the body unchanged), a body that is not
// a JSON object (the body as text), an object whose "result" is "error" with a
// text "message" ("❌ " + message). Otherwise the object to list.
std::optional<nlohmann::json> listingObject(const http::Reply &reply, std::string_view format);
