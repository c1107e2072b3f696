/*
 * Decides whether WebKitGTK 4.1 is usable. It opens the library with the dynamic loader, takes the
 * folder the library came from out of the loader's link map, and looks for the executable
 * web-process helper in three folders in turn.
 */
#include "platform/webkit_runtime.h"

#include "platform/paths.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace platform {

static constexpr char const* webkit_library = "libwebkit2gtk-4.1.so.0";
static constexpr char const* helper_name = "WebKitWebProcess";

std::string webkit_load_failure_text(std::string_view reason)
{
    return "The page engine could not be loaded: " + std::string(reason);
}

// The folder the loader found the library in.
static Result<std::string> loaded_library_folder()
{
    // Lazy binding: no symbol is resolved before it is used. The library stays loaded: its
    // dependencies start threads of their own, and unloading them under those threads crashes.
    void* handle = ::dlopen(webkit_library, RTLD_LAZY | RTLD_LOCAL);
    if (handle == nullptr)
        return fail(webkit_load_failure_text(::dlerror()));
    link_map* map = nullptr;
    // l_name is the path the loader actually resolved, so the helper is searched for beside the
    // copy in use.
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
        return fail(webkit_load_failure_text("the folder of " + std::string(webkit_library) +
                                             " is not known"));
    return parent_folder(map->l_name);
}

static bool is_runnable_file(std::string const& path)
{
    struct stat status;
    // Only a regular file that this process may execute counts; a folder with that name does not.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

Result<> check_webkit_runtime()
{
    auto library_folder = TRY(loaded_library_folder());
    std::string const helper_folders[] = {
        join_path(library_folder, "webkit2gtk-4.1"),
        join_path(library_folder, "../libexec/webkit2gtk-4.1"),
        "/usr/libexec/webkit2gtk-4.1",
    };
    for (auto const& folder : helper_folders) {
        if (is_runnable_file(join_path(folder, helper_name)))
            return {};
    }
    // The failure names all three folders that were searched.
    return fail(webkit_load_failure_text(std::string(helper_name) + " is not in " +
                                         helper_folders[0] + ", " + helper_folders[1] + " or " +
                                         helper_folders[2]));
}

bool is_webkit_runtime_loadable()
{
    return check_webkit_runtime().has_value();
}

} // namespace platform
