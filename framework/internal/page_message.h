#pragma once

#include "framework/internal/gobject_ptr.h"
#include "framework/invocation.h"
#include "framework/json.h"

#include "base/result.h"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <string>

namespace framework::internal {

// One call as the page API posts it: the command name and its arguments.
struct PostedCall {
    std::string command;
    Json payload;
};

// Reads a posted call, {command, args} with args already reduced to what JSON can carry. Fails
// with "The page sent a malformed call" when the message is not what the page API sends.
Result<PostedCall> read_posted_call(JSCValue* message);

// The JSON value of a JavaScript value made of null, booleans, numbers, strings, arrays and
// plain objects; read directly, so a large string is copied once and never parsed. A whole
// number becomes a JSON integer. Anything else (undefined, a function) reads as null.
Json from_js_value(JSCValue* value);

// The answer path of one call: callable once from any thread; the reply goes out on the UI
// thread as {ok: true, value} or {ok: false, error}. Dropped unanswered, the page's call stays
// pending.
Invocation::Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context);

// Builds the JavaScript value of a JSON value directly, so the page gets objects and strings
// without parsing JSON text. UI thread only.
GObjectPtr<JSCValue> to_js_value(JSCContext* context, Json const& value);

} // namespace framework::internal
