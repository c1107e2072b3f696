/*
 * Alias that holds a GObject through OwnedBy, with g_object_unref as its release function.
 */
#pragma once

#include "base/release_with.h"

#include <glib-object.h>

namespace platform::internal {

template <typename T> using GObjectPtr = OwnedBy<T, g_object_unref>;

}
