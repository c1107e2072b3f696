#pragma once

#include "base/result.h"
#include "framework/json.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace framework {

class App;

// The framework's own rejection texts for page calls.
std::string command_not_found_text(std::string_view command);
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key, std::string_view message);

// One page call: the command, its JSON argument object, the calling window, and the one-shot
// answer back to exactly this call. Move-only; it may be moved into a task and answered from any
// thread (the answer is delivered on the UI thread). A call dropped unanswered stays pending on
// the page.
class Invocation {
public:
    using Responder = std::move_only_function<void(bool ok, Json value)>;

    Invocation(App& app, std::string window_label, std::string command, Json payload, Responder responder);
    Invocation(Invocation&&) noexcept = default;
    Invocation& operator=(Invocation&&) noexcept = default;

    App& app() const { return *m_app; }
    std::string const& window_label() const { return m_window_label; }
    std::string const& command() const { return m_command; }
    Json const& payload() const { return m_payload; }

    // The argument `key` of the payload, or the missing-key / invalid-arguments text.
    Result<Json> argument(std::string_view key) const;
    Result<bool> bool_argument(std::string_view key) const;
    Result<std::string> string_argument(std::string_view key) const;
    // A whole number; the invalid-arguments text for a fraction or another type.
    Result<std::int64_t> integer_argument(std::string_view key) const;

    // Answers the page once: resolve with a value, or reject with an error value. For the
    // program's own errors the error value is a JSON string holding the text.
    void resolve(Json value);
    void reject(Json error);
    void answer(Result<Json> result);

private:
    App* m_app;
    std::string m_window_label;
    std::string m_command;
    Json m_payload;
    Responder m_responder;
};

// The application's command handler: true when it knows the command (it then answers, now or
// later, possibly after moving the invocation away); false lets the framework reject the call
// with command_not_found_text().
using InvokeHandler = std::function<bool(Invocation& invocation)>;

}
