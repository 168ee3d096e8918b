#include "client/output/listing_reply.hpp"

#include "client/output/printers.hpp"

bool printListingFailure(const http::Reply &reply, std::string_view format) {
  if (reply.error)
    printLine("❌ API error: " + reply.error->description);
  else if (!reply.body)
    printLine("❌ Empty response");
  else if (isJSONFormat(format))
    printLine(bodyText(reply));
  else
    return false;
  return true;
}

std::optional<nlohmann::json> listingObject(const http::Reply &reply, std::string_view format) {
  if (printListingFailure(reply, format))
    return std::nullopt;
  auto object = replyObject(reply);
  // Any other answer to a failed request says nothing about the listing: never an empty one.
  if (object && printFailedStatus(reply))
    return std::nullopt;
  return object;
}
