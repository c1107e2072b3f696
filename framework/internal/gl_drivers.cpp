#include "framework/internal/gl_drivers.h"

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace framework::internal {

// The GL library's own setting: the driver descriptions it reads instead of its folders.
static constexpr char driver_list_variable[] = "__EGL_VENDOR_LIBRARY_FILENAMES";

void keep_gl_drivers_out_of_this_process()
{
    std::optional<std::string> earlier;
    if (auto const* value = std::getenv(driver_list_variable))
        earlier = value;
    setenv(driver_list_variable, "", 1);
    // The library reads its drivers once, at the first question. It stays loaded and the engine,
    // which links it, shares it; where it is missing the engine will not load at all.
    if (void* library = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL)) {
        using QueryString = char const* (*)(void* display, int name);
        constexpr int egl_extensions = 0x3055;
        if (auto query = reinterpret_cast<QueryString>(dlsym(library, "eglQueryString")))
            query(nullptr, egl_extensions);
    }
    if (earlier)
        setenv(driver_list_variable, earlier->c_str(), 1);
    else
        unsetenv(driver_list_variable);
}

} // namespace framework::internal
