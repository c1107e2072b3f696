#pragma once

#include "framework/json.h"

#include <string>
#include <string_view>

namespace framework::internal {

// The script that hands one event to the page API's listeners: the event name and the payload
// are written as JSON literals, so no text of theirs can end the call early.
std::string event_delivery_script(std::string_view event, Json const& payload);

} // namespace framework::internal
