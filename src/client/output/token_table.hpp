#pragma once
// The scoped tokens as a text table: TOKEN ID, LABEL, VMs, SCOPE, STATUS,
// between rule lines, and a count. The LABEL and VMs columns grow with their
// widest text in user-perceived characters and never cut it; TOKEN ID and
// SCOPE have fixed widths in UTF-16 code units. On a terminal the server's
// control characters are escaped before anything is measured.

#include "client/net/http.hpp"

// The answer of GET /api/tokens. Its HTTP status is not looked at: anything
// but an object with a "tokens" array of objects is
// "❌ Failed to load tokens: " + the transport error or "unknown error".
void printTokenTable(const http::Reply &reply);
