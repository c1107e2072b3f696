/*
 * Loads the web engine at run time and routes every engine function that the framework calls
 * through a jump to an address filled in at load. Each listed name gets a hidden pointer, which
 * starts at a handler that prints a message and aborts, and an assembly stub of that name that
 * jumps through the pointer. load_web_engine opens the library once, checks the engine's runtime
 * helper, and overwrites each pointer with the address that dlsym finds. A call made before a
 * successful load therefore ends the process with a message instead of jumping into nothing.
 */
#include "framework/internal/web_engine.h"

#include "platform/webkit_runtime.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

// Every engine function the framework calls. The engine library leads to the other two: a look-up
// through its handle searches its dependencies as well.
#define FRAMEWORK_WEB_ENGINE_FUNCTIONS(F)                                                          \
    F(jsc_value_get_context)                                                                       \
    F(jsc_value_is_array)                                                                          \
    F(jsc_value_is_boolean)                                                                        \
    F(jsc_value_is_function)                                                                       \
    F(jsc_value_is_number)                                                                         \
    F(jsc_value_is_object)                                                                         \
    F(jsc_value_is_string)                                                                         \
    F(jsc_value_new_array)                                                                         \
    F(jsc_value_new_boolean)                                                                       \
    F(jsc_value_new_null)                                                                          \
    F(jsc_value_new_number)                                                                        \
    F(jsc_value_new_object)                                                                        \
    F(jsc_value_new_string_from_bytes)                                                             \
    F(jsc_value_object_enumerate_properties)                                                       \
    F(jsc_value_object_get_property)                                                               \
    F(jsc_value_object_get_property_at_index)                                                      \
    F(jsc_value_object_set_property)                                                               \
    F(jsc_value_object_set_property_at_index)                                                      \
    F(jsc_value_to_boolean)                                                                        \
    F(jsc_value_to_double)                                                                         \
    F(jsc_value_to_int32)                                                                          \
    F(jsc_value_to_string_as_bytes)                                                                \
    F(soup_message_headers_append)                                                                 \
    F(soup_message_headers_new)                                                                    \
    F(webkit_navigation_action_get_request)                                                        \
    F(webkit_navigation_policy_decision_get_navigation_action)                                     \
    F(webkit_navigation_policy_decision_get_type)                                                  \
    F(webkit_policy_decision_ignore)                                                               \
    F(webkit_script_message_reply_ref)                                                             \
    F(webkit_script_message_reply_return_value)                                                    \
    F(webkit_script_message_reply_unref)                                                           \
    F(webkit_security_manager_register_uri_scheme_as_secure)                                       \
    F(webkit_uri_request_get_uri)                                                                  \
    F(webkit_uri_scheme_request_finish_with_response)                                              \
    F(webkit_uri_scheme_request_get_path)                                                          \
    F(webkit_uri_scheme_response_new)                                                              \
    F(webkit_uri_scheme_response_set_content_type)                                                 \
    F(webkit_uri_scheme_response_set_http_headers)                                                 \
    F(webkit_uri_scheme_response_set_status)                                                       \
    F(webkit_user_content_manager_add_script)                                                      \
    F(webkit_user_content_manager_new)                                                             \
    F(webkit_user_content_manager_register_script_message_handler_with_reply)                      \
    F(webkit_user_message_get_fd_list)                                                             \
    F(webkit_user_message_get_name)                                                                \
    F(webkit_user_message_get_parameters)                                                          \
    F(webkit_user_message_new)                                                                     \
    F(webkit_user_message_new_with_fd_list)                                                        \
    F(webkit_user_script_new)                                                                      \
    F(webkit_user_script_unref)                                                                    \
    F(webkit_web_context_get_security_manager)                                                     \
    F(webkit_web_context_new_ephemeral)                                                            \
    F(webkit_web_context_register_uri_scheme)                                                      \
    F(webkit_web_context_set_cache_model)                                                          \
    F(webkit_web_context_set_web_extensions_directory)                                             \
    F(webkit_web_view_evaluate_javascript)                                                         \
    F(webkit_web_view_evaluate_javascript_finish)                                                  \
    F(webkit_web_view_get_type)                                                                    \
    F(webkit_web_view_get_uri)                                                                     \
    F(webkit_web_view_load_uri)                                                                    \
    F(webkit_web_view_send_message_to_page)                                                        \
    F(webkit_web_view_set_background_color)                                                        \
    F(webkit_web_view_set_zoom_level)

namespace {

// Opened by its soname, with no path, so the dynamic loader's usual search decides which copy is
// loaded.
constexpr char const* engine_library = "libwebkit2gtk-4.1.so.0";

// Every address starts here, so a call made before loading ends the process with a message rather
// than jumping to a null address.
extern "C" [[noreturn]] void framework_web_engine_not_loaded()
{
    // Writes with fputs to stderr, which needs no engine function.
    std::fputs("A page engine function was called before the engine was loaded\n", stderr);
    std::abort();
}

} // namespace

// Where each function leads: the engine's own function once it is loaded.
#define FRAMEWORK_ENGINE_ADDRESS(name)                                                             \
    [[gnu::visibility("hidden"), gnu::used]] void* framework_engine_##name =                       \
        reinterpret_cast<void*>(&framework_web_engine_not_loaded);
extern "C" {
// Expands to one variable per function, named framework_engine_<name>. Hidden keeps these
// variables out of the exported symbols, and used keeps the compiler from dropping them, since
// only the assembly refers to them.
FRAMEWORK_WEB_ENGINE_FUNCTIONS(FRAMEWORK_ENGINE_ADDRESS)
}

// Each function is a jump through its address, which leaves the arguments (variadic ones too)
// as the caller set them.
#define FRAMEWORK_ENGINE_JUMP(name)                                                                \
    ".globl " #name "\n"                                                                           \
    ".type " #name ", @function\n" #name ":\n"                                                     \
    "    endbr64\n"                                                                                \
    "    jmp *framework_engine_" #name "(%rip)\n"                                                  \
    ".size " #name ", . - " #name "\n"
// Each stub starts with endbr64, so it is a valid target of indirect branches under control-flow
// enforcement. Its jmp leaves the caller's return address on the stack, so the engine function
// returns straight to the caller. The stubs bear the engine's own names, so calls written against
// the engine's headers reach them.
asm(".pushsection .text\n" FRAMEWORK_WEB_ENGINE_FUNCTIONS(FRAMEWORK_ENGINE_JUMP) ".popsection\n");

namespace framework::internal {

// Opens the library, checks the helper, then resolves every listed function, in that order; it
// fails at the first step that does not succeed.
static Result<> open_engine()
{
    // Never closed: the engine's threads run until the process ends.
    void* library = dlopen(engine_library, RTLD_NOW | RTLD_LOCAL);
    // dlerror explains why the open failed; with RTLD_NOW, a reference that the library cannot
    // resolve makes it fail here rather than at a later call.
    if (library == nullptr)
        return fail(platform::webkit_load_failure_text(dlerror()));
    // Without its web-process helper the library loads, but the engine ends the process when it
    // makes the first web view.
    TRY(platform::check_webkit_runtime());
    // Each address is checked before it is stored, so a missing function leaves its pointer at the
    // abort handler rather than setting it to null.
    void* address = nullptr;
#define FRAMEWORK_ENGINE_RESOLVE(name)                                                             \
    address = dlsym(library, #name);                                                               \
    if (address == nullptr)                                                                        \
        return fail(std::string("The page engine lacks ") + #name);                                \
    framework_engine_##name = address;
    // The expansion returns at the first missing name; the functions resolved before it keep the
    // engine's addresses.
    FRAMEWORK_WEB_ENGINE_FUNCTIONS(FRAMEWORK_ENGINE_RESOLVE)
#undef FRAMEWORK_ENGINE_RESOLVE
    return {};
}

// Runs open_engine once for the whole process, even with callers on several threads, and every
// call returns that same outcome, so a failed load is never retried.
Result<> load_web_engine()
{
    static std::once_flag once;
    // Default-constructed until call_once fills it; call_once makes that write visible to every
    // caller that returns from it.
    static Result<> outcome;
    std::call_once(once, [] { outcome = open_engine(); });
    return outcome;
}

} // namespace framework::internal
