#pragma once

#include "framework/internal/gobject_ptr.h"
#include "framework/invocation.h"
#include "framework/json.h"

#include "base/result.h"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace framework::internal {

// One call as the page API posts it: the command name and its arguments, and the number of the
// bulk strings (bulk_strings.h) that its arguments name, when they name some.
struct PostedCall {
    std::string command;
    Json payload;
    std::optional<std::uint64_t> bulk;
};

// Reads a posted call, {command, args[, bulk]} with args already reduced to what JSON can carry,
// their {bulk: index} members taking the given strings (moved out). Fails with "The page sent a
// malformed call" when the message is not what the page API sends.
Result<PostedCall> read_posted_call(JSCValue* message, std::span<std::string> bulk = {});

// The number of the bulk strings that a posted call's arguments name, if any; nothing for a
// message that names none (or is not a call at all).
std::optional<std::uint64_t> posted_bulk_number(JSCValue* message);

// Values pass between the page API and the backend as JavaScript values, read and built
// directly, so a large string is copied once and never parsed. The engine hands them between its
// processes without keeping the order of an object's members, so on this wire every object is
// {entries: [[key, value], ...]}, its members in order; the page API writes and reads that form.

// Besides, a string sent beside the message (bulk_strings.h) stands there as {bulk: index}, an
// object without entries.

// The JSON value of a wire value made of null, booleans, numbers, strings, arrays and objects in
// the form above. A whole number becomes a JSON integer. {bulk: index} becomes the string of that
// index, moved out of bulk. Anything else (undefined, a function, an index beyond bulk) reads as
// null, and an entry that is not a pair with a text key is left out.
Json from_js_value(JSCValue* value, std::span<std::string> bulk = {});

// Where the large strings of an answer go, while the page's extension runs.
class BulkAnswerSink {
  public:
    virtual bool accepts_bulk_strings() const = 0;
    // Sends the strings to the page's extension; the number that the answer names them by.
    virtual Result<std::uint64_t> send_bulk_answer(std::span<std::string_view const> strings) = 0;

  protected:
    ~BulkAnswerSink() = default;
};

// The answer path of one call: callable once from any thread; the reply goes out on the UI
// thread as {ok: true, value} or {ok: false, error}, with bulk: number when its large strings
// went to the sink. Dropped unanswered, the page's call stays pending.
Invocation::Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context,
                                      std::weak_ptr<BulkAnswerSink> sink = {});

// The wire value of a JSON value, in the form above. With bulk given, each string of
// bulk_string_size bytes or more stands as {bulk: index} and is added to bulk; the strings stay
// the value's own. UI thread only.
GObjectPtr<JSCValue> to_js_value(JSCContext* context, Json const& value,
                                 std::vector<std::string_view>* bulk = nullptr);

} // namespace framework::internal
