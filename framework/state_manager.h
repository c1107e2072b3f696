#pragma once

#include "base/verify.h"

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace framework {

// Holds one record per type for the whole process; any thread looks a record up by its type.
// Managing a type twice, or looking up a type that was never managed, is a programming error.
class StateManager {
public:
    template <typename T>
    void manage(std::shared_ptr<T> record)
    {
        std::scoped_lock lock(m_mutex);
        auto [it, inserted] = m_records.emplace(std::type_index(typeid(T)), std::move(record));
        VERIFY(inserted);
    }

    template <typename T>
    T& get() const
    {
        std::scoped_lock lock(m_mutex);
        auto it = m_records.find(std::type_index(typeid(T)));
        VERIFY(it != m_records.end());
        return *static_cast<T*>(it->second.get());
    }

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::type_index, std::shared_ptr<void>> m_records;
};

}
