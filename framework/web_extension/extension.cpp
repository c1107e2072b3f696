// The framework's extension of the page engine's web process: the engine loads it from the
// folder the program names (framework/internal/web_extension_file.h) into the process that runs
// the program's pages. It carries large strings between the program and a page beside the
// engine's messages (framework/internal/bulk_strings.h), and codes PNG images for pages
// (page_codec.h). The page API script (framework/scripts/page_api.js) takes the functions below
// from window.__frameworkNative before any page script runs.

#include "framework/internal/bulk_strings.h"
#include "framework/internal/gobject_ptr.h"
#include "framework/web_extension/page_bridge.h"
#include "framework/web_extension/page_codec.h"

#include <webkit2/webkit-web-extension.h>

#include <cmath>

namespace framework::web_extension {

namespace {

using internal::GObjectPtr;

// Key under which each page's PageBridge is stored on the page object; bridge_of uses it to find
// the bridge.
constexpr char bridge_key[] = "framework-page-bridge";
constexpr char native_name[] = "__frameworkNative";

PageBridge* bridge_of(WebKitWebPage* page)
{
    return static_cast<PageBridge*>(g_object_get_data(G_OBJECT(page), bridge_key));
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer)
{
    auto* bridge = bridge_of(page);
    // A false result tells the engine that this handler did not take the message, either because
    // the page has no bridge or because the bridge declined it.
    return bridge && bridge->take_message(message);
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    // The bridge lives as long as the page: the deleter runs when the page is destroyed or the
    // data under this key is replaced.
    g_object_set_data_full(G_OBJECT(page), bridge_key, new PageBridge(page),
                           [](gpointer bridge) { delete static_cast<PageBridge*>(bridge); });
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
    // The ready message tells the program's side that this page's bridge exists. No reply callback
    // is given, so no reply is awaited.
    webkit_web_page_send_message_to_view(
        page, webkit_user_message_new(internal::extension_ready_message, nullptr), nullptr, nullptr,
        nullptr);
}

// takeBulkAnswer(number, callback): calls back with the answer's strings.
JSCValue* take_bulk_answer(JSCValue* number, JSCValue* callback, gpointer bridge)
{
    auto* context = jsc_value_get_context(number);
    // Negative and fractional numbers fail the check, and so does NaN, because !(value >= 0) is
    // true for NaN.
    auto value = jsc_value_to_double(number);
    if (!jsc_value_is_function(callback) || !(value >= 0) || std::trunc(value) != value) {
        jsc_context_throw(context, "takeBulkAnswer takes an answer's number and a function");
        // The error is raised as a JavaScript exception on the context, and undefined is returned.
        return jsc_value_new_undefined(context);
    }
    static_cast<PageBridge*>(bridge)->take_answer(std::uint64_t(value), callback);
    return jsc_value_new_undefined(context);
}

// sendBulkArguments(parts: Uint8Array[]) → the number that the call names them by.
JSCValue* send_bulk_arguments(JSCValue* parts, gpointer bridge)
{
    auto* context = jsc_value_get_context(parts);
    if (!jsc_value_is_array(parts)) {
        jsc_context_throw(context, "sendBulkArguments takes an array of typed arrays");
        return jsc_value_new_undefined(context);
    }
    // When send_arguments yields no number, the page receives undefined.
    auto number = static_cast<PageBridge*>(bridge)->send_arguments(context, parts);
    if (!number)
        return jsc_value_new_undefined(context);
    return jsc_value_new_number(context, double(*number));
}

JSCValue* decode_png_function(JSCValue* bytes, gpointer)
{
    return decode_png(bytes);
}

JSCValue* encode_png_function(JSCValue* rgba, int width, int height, gpointer)
{
    return encode_png(rgba, width, height);
}

void add_function(JSCContext* context, JSCValue* object, char const* name, GCallback callback,
                  gpointer data, guint parameters, GType first, GType second = G_TYPE_NONE,
                  GType third = G_TYPE_NONE)
{
    // jsc_value_new_function takes the parameter types as variadic arguments, so each arity needs
    // its own call. Any count other than 1 or 2 takes the three-type branch. The return type is
    // JSC_TYPE_VALUE, so each callback returns a JSCValue*.
    GObjectPtr<JSCValue> function(
        parameters == 1   ? jsc_value_new_function(context, name, callback, data, nullptr,
                                                   JSC_TYPE_VALUE, 1, first)
        : parameters == 2 ? jsc_value_new_function(context, name, callback, data, nullptr,
                                                   JSC_TYPE_VALUE, 2, first, second)
                          : jsc_value_new_function(context, name, callback, data, nullptr,
                                                   JSC_TYPE_VALUE, 3, first, second, third));
    // The object holds the function from here on, and GObjectPtr drops this code's own reference
    // at the end of the scope.
    jsc_value_object_set_property(object, name, function.get());
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                              gpointer)
{
    auto* bridge = bridge_of(page);
    // Subframes, and pages without a bridge, never get the native object.
    if (!bridge || !webkit_frame_is_main_frame(frame))
        return;
    GObjectPtr<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
    // The engine's GLib interface offers no collection; its C interface does, by this context.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto global = webkit_frame_get_javascript_context_for_script_world(frame, world);
    G_GNUC_END_IGNORE_DEPRECATIONS
    bridge->start_document(context.get(), global);
    GObjectPtr<JSCValue> native(jsc_value_new_object(context.get(), nullptr, nullptr));
    // takeBulkAnswer and sendBulkArguments receive this page's bridge as user data; the PNG
    // functions need none.
    add_function(context.get(), native.get(), "takeBulkAnswer", G_CALLBACK(take_bulk_answer),
                 bridge, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    add_function(context.get(), native.get(), "sendBulkArguments",
                 G_CALLBACK(send_bulk_arguments), bridge, 1, JSC_TYPE_VALUE);
    add_function(context.get(), native.get(), "decodePng", G_CALLBACK(decode_png_function),
                 nullptr, 1, JSC_TYPE_VALUE);
    add_function(context.get(), native.get(), "encodePng", G_CALLBACK(encode_png_function),
                 nullptr, 3, JSC_TYPE_VALUE, G_TYPE_INT, G_TYPE_INT);
    // Passes internal::bulk_string_size to the page as the native object's bulkStringSize.
    GObjectPtr<JSCValue> threshold(jsc_value_new_number(context.get(), double(internal::bulk_string_size)));
    jsc_value_object_set_property(native.get(), "bulkStringSize", threshold.get());
    // The object is installed as a global only after all its members are set, so it is complete
    // when the page API script reads it.
    jsc_context_set_value(context.get(), native_name, native.get());
}

} // namespace

} // namespace framework::web_extension

// Entry point that the engine calls when it loads the extension. The window-object-cleared handler
// is connected only to the default script world, so other script worlds get no native object.
extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension)
{
    using namespace framework::web_extension;
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(on_window_object_cleared), nullptr);
}
