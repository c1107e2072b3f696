#include "framework/internal/event_delivery.h"

namespace framework::internal {

static std::string json_literal(Json const& value)
{
    // Invalid UTF-8 is replaced rather than failing the delivery.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string event_delivery_script(std::string_view event, Json const& payload)
{
    return "window.__pageApiDeliver(" + json_literal(Json(event)) + "," + json_literal(payload) +
           ");";
}

} // namespace framework::internal
