#include "client/output/listing_reply.hpp"

#include "client/output/printers.hpp"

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
  return replyObject(reply);
}
