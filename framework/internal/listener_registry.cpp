/*
 * Keeps each event's listener ids in a set and drops an event's entry with its last id, so
 * listens_to is a plain key lookup.
 */
#include "framework/internal/listener_registry.h"

namespace framework::internal {

void ListenerRegistry::add(std::string const& event, std::int64_t id)
{
    m_listeners[event].insert(id);
}

void ListenerRegistry::remove(std::string const& event, std::int64_t id)
{
    // Removing from an unknown event, or an id that was never added, does nothing.
    auto found = m_listeners.find(event);
    if (found == m_listeners.end())
        return;
    found->second.erase(id);
    if (found->second.empty())
        m_listeners.erase(found);
}

bool ListenerRegistry::listens_to(std::string_view event) const
{
    return m_listeners.contains(event);
}

void ListenerRegistry::clear()
{
    m_listeners.clear();
}

} // namespace framework::internal
