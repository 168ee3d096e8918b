#pragma once
// The reply handling of the host listings (image lists, devices, sources).
// The body decides first: an error page is printed as it is and a JSON error
// report is shown whatever its status; any other object that came with a
// failed status is reported as the failure, never listed.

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
// text "message" ("❌ " + message), any other object with a status outside
// 200-299 (the HTTP error line). Otherwise the object to list.
std::optional<nlohmann::json> listingObject(const http::Reply &reply, std::string_view format);
