#pragma once

#include <nlohmann/json.hpp>

namespace framework {

// The JSON value type of the bridge: command arguments, answers and event payloads.
using Json = nlohmann::json;

}
