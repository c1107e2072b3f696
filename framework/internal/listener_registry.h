#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace framework::internal {

// The event listeners a page has registered, by event name and the page's listener id. An event
// goes to a page only while it has a listener for it.
class ListenerRegistry {
  public:
    void add(std::string const& event, std::int64_t id);
    void remove(std::string const& event, std::int64_t id);
    bool listens_to(std::string_view event) const;
    // A new document starts with no listeners.
    void clear();

  private:
    std::map<std::string, std::set<std::int64_t>, std::less<>> m_listeners;
};

} // namespace framework::internal
