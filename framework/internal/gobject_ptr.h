#pragma once

#include "base/release_with.h"

#include <glib-object.h>

namespace framework::internal {

// The owner of one reference to a GObject.
template <typename T> using GObjectPtr = OwnedBy<T, g_object_unref>;

// Takes a new reference to an object that somebody else owns.
template <typename T> GObjectPtr<T> add_ref(T* object)
{
    return GObjectPtr<T>(static_cast<T*>(g_object_ref(object)));
}

} // namespace framework::internal
