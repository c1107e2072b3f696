#pragma once

#include <nlohmann/json.hpp>

namespace framework {

// The JSON value type of the bridge: command arguments, answers and event payloads. Objects keep
// their members in the order they were built or read, so a page sees an answer's keys in the
// order the command wrote them.
using Json = nlohmann::ordered_json;

}
