#pragma once

#include "framework/internal/gobject_ptr.h"

#include <JavaScriptCore/JSBase.h>
#include <jsc/jsc.h>
#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <map>
#include <optional>

namespace framework::web_extension {

// The web-process half of the bulk strings (framework/internal/bulk_strings.h) of one page: the
// strings of the program's answers, made JavaScript strings as they arrive, until the page
// takes them; and the strings of the page's calls, sent to the program. Lives as long as its
// page; used on the web process's main thread only.
class PageBridge {
  public:
    explicit PageBridge(WebKitWebPage* page) : m_page(page) {}

    // A new document, whose scripts run in context (global, in the engine's C interface): what
    // the last one had not taken goes.
    void start_document(JSCContext* context, JSGlobalContextRef global);

    // A message from the program: a bulk answer, or the request to collect the garbage now;
    // false for any other.
    bool take_message(WebKitUserMessage* message);

    // Calls callback with the array of the answer's strings, now if they are here, else when
    // they come.
    void take_answer(std::uint64_t number, JSCValue* callback);

    // Sends the bytes of the given typed arrays to the program as the strings of a call; their
    // number, or nothing (and an exception in the context) when they could not go.
    std::optional<std::uint64_t> send_arguments(JSCContext* context, JSCValue* parts);

  private:
    WebKitWebPage* m_page;
    // Where the document's scripts run; none before the first document.
    internal::GObjectPtr<JSCContext> m_context;
    JSGlobalContextRef m_global = nullptr;
    std::uint64_t m_last_arguments = 0;
    std::map<std::uint64_t, internal::GObjectPtr<JSCValue>> m_answers;
    std::map<std::uint64_t, internal::GObjectPtr<JSCValue>> m_waiting;
};

} // namespace framework::web_extension
