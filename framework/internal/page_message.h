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

// Values pass between the page API and the backend as JavaScript values, read and built
// directly, so a large string is copied once and never parsed. The engine hands them between its
// processes without keeping the order of an object's members, so on this wire every object is
// {entries: [[key, value], ...]}, its members in order; the page API writes and reads that form.

// The JSON value of a wire value made of null, booleans, numbers, strings, arrays and objects in
// the form above. A whole number becomes a JSON integer. Anything else (undefined, a function)
// reads as null, and an entry that is not a pair with a text key is left out.
Json from_js_value(JSCValue* value);

// The answer path of one call: callable once from any thread; the reply goes out on the UI
// thread as {ok: true, value} or {ok: false, error}. Dropped unanswered, the page's call stays
// pending.
Invocation::Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context);

// The wire value of a JSON value, in the form above. UI thread only.
GObjectPtr<JSCValue> to_js_value(JSCContext* context, Json const& value);

} // namespace framework::internal
