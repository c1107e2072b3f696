#pragma once

#include <memory>

// A deleter that hands a C handle to its release function, for std::unique_ptr owners.
template <auto Release>
struct ReleaseWith {
    template <typename T>
    void operator()(T* handle) const
    {
        Release(handle);
    }
};

template <typename T, auto Release>
using OwnedBy = std::unique_ptr<T, ReleaseWith<Release>>;
