/*
 * Turns a listing reply into a JSON object for the caller to print, or prints why there is none
 * and returns nothing.
 */
#include "client/listing_reply.hpp"

#include "client/printers.hpp"

std::optional<nlohmann::json> listingObject(const http::Reply &reply, std::string_view format) {
  if (reply.error) {
    printLine("❌ API error: " + reply.error->description);
    return std::nullopt;
  }
  if (!reply.body) {
    printLine("❌ Empty response");
    return std::nullopt;
  }
  if (isJSONFormat(format)) {
    printLine(bodyText(reply));
    return std::nullopt;
  }
  auto value = parseBody(reply);
  // A body that does not parse into a JSON object is printed as text.
  if (!value || !value->is_object()) {
    printLine(bodyText(reply));
    return std::nullopt;
  }
  if (printResultError(*value))
    return std::nullopt;
  return value;
}
