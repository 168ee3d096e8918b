#pragma once
// `network`: the host networks the server keeps on the Mac (list, info,
// sources, add, update, delete). Every command needs a token allowed the
// networks commands; values go to the server as typed, and the server judges
// them.

#include "commands/action_spec.hpp"

// `add` always sends its defaults; `update` sends only what is given, and the
// flags of a pair are independent: given both, both items go, "true" first.
enum class NetworkVerb { List, Info, Sources, Add, Update, Delete };
const ActionSpec &networkAction(NetworkVerb verb);

using NetworkList = ActionCommand<networkAction, NetworkVerb::List>;
using NetworkInfo = ActionCommand<networkAction, NetworkVerb::Info>;
using NetworkSources = ActionCommand<networkAction, NetworkVerb::Sources>;
using NetworkAdd = ActionCommand<networkAction, NetworkVerb::Add>;
using NetworkUpdate = ActionCommand<networkAction, NetworkVerb::Update>;
using NetworkDelete = ActionCommand<networkAction, NetworkVerb::Delete>;
