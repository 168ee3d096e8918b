/*
 * Both transforms read the word through `parseBoolText`; the first returns "true" or "false" as
 * text.
 */
#include "commands/config/bool_options.hpp"

#include "client/net/connection.hpp"

std::string normalizeBoolOptionValue(const std::string &typed) {
  return parseBoolText(typed) ? "true" : "false";
}

bool parseBoolOptionValue(const std::string &typed) { return parseBoolText(typed); }
