/*
 * Builds the framework's rejection texts for page calls and implements Invocation: typed arguments
 * read from the payload object, and an answer given to the page exactly once. Each argument reader
 * returns its first failure as a Result holding the text, so a handler can pass that Result
 * straight to answer(), which turns a failure into a rejection. resolve, reject and answer all go
 * through answer_once, which empties the responder before calling it.
 */
#include "framework/invocation.h"

#include "base/verify.h"

namespace framework {

std::string command_not_found_text(std::string_view command)
{
    return "Command " + std::string(command) + " not found";
}

std::string missing_argument_text(std::string_view command, std::string_view key)
{
    return "Command " + std::string(command) + " is missing the argument " + std::string(key);
}

std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view message)
{
    return "Command " + std::string(command) + " has an invalid argument " + std::string(key) +
           ": " + std::string(message);
}

Invocation::Invocation(App& app, std::string window_label, std::string command, Json payload,
                       Responder responder)
    : m_app(&app), m_window_label(std::move(window_label)), m_command(std::move(command)),
      m_payload(std::move(payload)), m_responder(std::move(responder))
{
}

Result<Json> Invocation::argument(std::string_view key) const
{
    // A payload that is not an object, such as an array or null, fails for every key with the
    // invalid-argument text naming its type, before any lookup.
    if (!m_payload.is_object())
        return fail(invalid_argument_text(m_command, key,
                                          std::string("the arguments must be an object, but are ") +
                                              m_payload.type_name()));
    auto found = m_payload.find(key);
    if (found == m_payload.end())
        return fail(missing_argument_text(m_command, key));
    return *found;
}

// The argument when the JSON value has the expected type; the type error reads as the JSON
// reader words its own.
static Result<Json> typed_argument(Invocation const& invocation, std::string_view key,
                                   bool (Json::*has_type)() const noexcept,
                                   std::string_view expected)
{
    auto value = TRY(invocation.argument(key));
    // The predicate is called through a member pointer such as &Json::is_string; a number given
    // for a string argument reads "Command c has an invalid argument k: type must be string, but
    // is number".
    if (!(value.*has_type)())
        return fail(invalid_argument_text(invocation.command(), key,
                                          "type must be " + std::string(expected) + ", but is " +
                                              value.type_name()));
    return value;
}

Result<bool> Invocation::bool_argument(std::string_view key) const
{
    return TRY(typed_argument(*this, key, &Json::is_boolean, "boolean")).get<bool>();
}

Result<std::string> Invocation::string_argument(std::string_view key) const
{
    auto value = TRY(typed_argument(*this, key, &Json::is_string, "string"));
    // Moves the text out of the local copy rather than copying it a second time.
    return std::move(value.get_ref<std::string&>());
}

Result<std::int64_t> Invocation::integer_argument(std::string_view key) const
{
    // is_number_integer is false for a floating value such as 1.5 or 2.0, so these are refused
    // with "type must be integer".
    return TRY(typed_argument(*this, key, &Json::is_number_integer, "integer")).get<std::int64_t>();
}

// A second answer to one call is a programming error.
static void answer_once(Invocation::Responder& responder, bool ok, Json value)
{
    VERIFY(responder);
    // A moved-from move_only_function is valid but unspecified, so it is set to null explicitly;
    // the VERIFY above then catches any second answer.
    auto taken = std::move(responder);
    responder = nullptr;
    taken(ok, std::move(value));
}

void Invocation::resolve(Json value)
{
    answer_once(m_responder, true, std::move(value));
}

void Invocation::reject(Json error)
{
    answer_once(m_responder, false, std::move(error));
}

void Invocation::answer(Result<Json> result)
{
    // A failed Result becomes a rejection whose value is the error converted to Json.
    if (result)
        resolve(std::move(*result));
    else
        reject(Json(std::move(result).error()));
}

} // namespace framework
