#include "framework/internal/page_message.h"

#include "framework/internal/bulk_strings.h"
#include "framework/ui_thread.h"

#include "base/verify.h"

#include <glib.h>

#include <cmath>
#include <cstdint>

namespace framework::internal {

static std::string const malformed_call_text = "The page sent a malformed call";

// The one member of an object on the wire: its members in order, as [key, value] pairs.
static constexpr char const* wire_entries_key = "entries";
// The one member of a string sent beside the message: its index.
static constexpr char const* wire_bulk_key = "bulk";

static std::string string_of(JSCValue* value)
{
    // The text is taken together with its byte size, so a string that holds NUL characters is not
    // cut short.
    OwnedBy<GBytes, g_bytes_unref> bytes(jsc_value_to_string_as_bytes(value));
    gsize size = 0;
    auto const* data = static_cast<char const*>(g_bytes_get_data(bytes.get(), &size));
    return std::string(data, size);
}

static Json number_of(JSCValue* value)
{
    // Below 2^53 every double is exact; the page API sends only finite numbers.
    constexpr double exact_limit = 9007199254740992.0;
    auto number = jsc_value_to_double(value);
    // Whole numbers below 2^53 in magnitude become integers: 3.0 gives 3, while 3.5 and 2^53
    // itself stay doubles.
    if (std::trunc(number) == number && std::fabs(number) < exact_limit)
        return static_cast<std::int64_t>(number);
    return number;
}

// The index of a {bulk: index} stand-in, if the value is one.
static std::optional<std::uint64_t> bulk_index(JSCValue* value)
{
    GObjectPtr<JSCValue> index(jsc_value_object_get_property(value, wire_bulk_key));
    if (!index || !jsc_value_is_number(index.get()))
        return std::nullopt;
    auto number = jsc_value_to_double(index.get());
    if (!(number >= 0 && number < 9007199254740992.0) || std::trunc(number) != number)
        return std::nullopt;
    return std::uint64_t(number);
}

Json from_js_value(JSCValue* value, std::span<std::string> bulk)
{
    if (jsc_value_is_boolean(value))
        return static_cast<bool>(jsc_value_to_boolean(value));
    if (jsc_value_is_number(value))
        return number_of(value);
    if (jsc_value_is_string(value))
        return string_of(value);
    if (jsc_value_is_array(value)) {
        GObjectPtr<JSCValue> length_value(jsc_value_object_get_property(value, "length"));
        // Each element is read by index and converted recursively, sharing the same bulk strings.
        auto length = static_cast<guint>(jsc_value_to_int32(length_value.get()));
        auto array = Json::array();
        for (guint index = 0; index < length; ++index) {
            GObjectPtr<JSCValue> item(jsc_value_object_get_property_at_index(value, index));
            array.push_back(from_js_value(item.get(), bulk));
        }
        return array;
    }
    if (jsc_value_is_object(value) && !jsc_value_is_function(value)) {
        auto object = Json::object();
        GObjectPtr<JSCValue> entries_value(jsc_value_object_get_property(value, wire_entries_key));
        if (!jsc_value_is_array(entries_value.get())) {
            if (auto index = bulk_index(value))
                return *index < bulk.size() ? Json(std::move(bulk[*index])) : Json(nullptr);
            return object;
        }
        auto entries = from_js_value(entries_value.get(), bulk);
        // Growing the members would copy each value (a page's image text among them).
        object.get_ref<Json::object_t&>().reserve(entries.size());
        for (auto& entry : entries) {
            // Entries that are not [string, value] pairs are skipped; when a key repeats, the last
            // value is kept.
            if (entry.is_array() && entry.size() == 2 && entry[0].is_string())
                object[entry[0].get<std::string>()] = std::move(entry[1]);
        }
        return object;
    }
    return nullptr;
}

// The message's own bulk member gives the number of the memory file that carries its large
// arguments.
std::optional<std::uint64_t> posted_bulk_number(JSCValue* message)
{
    if (!jsc_value_is_object(message))
        return std::nullopt;
    return bulk_index(message);
}

Result<PostedCall> read_posted_call(JSCValue* message, std::span<std::string> bulk)
{
    if (!jsc_value_is_object(message))
        return fail(malformed_call_text);
    // Only the command is required; an args value of a kind from_js_value does not know becomes
    // null.
    GObjectPtr<JSCValue> command(jsc_value_object_get_property(message, "command"));
    if (!command || !jsc_value_is_string(command.get()))
        return fail(malformed_call_text);
    GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
    return PostedCall { string_of(command.get()), from_js_value(args.get(), bulk),
                        posted_bulk_number(message) };
}

GObjectPtr<JSCValue> to_js_value(JSCContext* context, Json const& value,
                                 std::vector<std::string_view>* bulk)
{
    // The JavaScript context belongs to the UI thread, so building values on any other thread
    // stops here.
    VERIFY(on_ui_thread());
    switch (value.type()) {
    case Json::value_t::null:
        return GObjectPtr<JSCValue>(jsc_value_new_null(context));
    case Json::value_t::boolean:
        return GObjectPtr<JSCValue>(jsc_value_new_boolean(context, value.get<bool>()));
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        // Every number becomes a double, so integers beyond 2^53 lose precision on their way to
        // the page.
        return GObjectPtr<JSCValue>(jsc_value_new_number(context, value.get<double>()));
    case Json::value_t::string: {
        auto const& text = value.get_ref<std::string const&>();
        // When a bulk list is given, strings of bulk_string_size bytes or more become {bulk: n},
        // where n is the string's position in the list; the third such string gets bulk: 2. The
        // list holds views into value, so value must outlive the list.
        if (bulk && text.size() >= bulk_string_size) {
            GObjectPtr<JSCValue> stand_in(jsc_value_new_object(context, nullptr, nullptr));
            GObjectPtr<JSCValue> index(jsc_value_new_number(context, double(bulk->size())));
            jsc_value_object_set_property(stand_in.get(), wire_bulk_key, index.get());
            bulk->push_back(text);
            return stand_in;
        }
        // Static bytes: the text is copied once, into the JavaScript string.
        OwnedBy<GBytes, g_bytes_unref> bytes(g_bytes_new_static(text.data(), text.size()));
        return GObjectPtr<JSCValue>(jsc_value_new_string_from_bytes(context, bytes.get()));
    }
    case Json::value_t::array: {
        GObjectPtr<JSCValue> array(jsc_value_new_array(context, G_TYPE_NONE));
        guint index = 0;
        for (auto const& item : value)
            jsc_value_object_set_property_at_index(array.get(), index++,
                                                   to_js_value(context, item, bulk).get());
        return array;
    }
    case Json::value_t::object: {
        GObjectPtr<JSCValue> entries(jsc_value_new_array(context, G_TYPE_NONE));
        guint index = 0;
        for (auto const& [key, item] : value.items()) {
            GObjectPtr<JSCValue> entry(jsc_value_new_array(context, G_TYPE_NONE));
            jsc_value_object_set_property_at_index(entry.get(), 0, to_js_value(context, key).get());
            jsc_value_object_set_property_at_index(entry.get(), 1,
                                                   to_js_value(context, item, bulk).get());
            jsc_value_object_set_property_at_index(entries.get(), index++, entry.get());
        }
        GObjectPtr<JSCValue> object(jsc_value_new_object(context, nullptr, nullptr));
        jsc_value_object_set_property(object.get(), wire_entries_key, entries.get());
        return object;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
        break;
    }
    // Answers are built by the program; neither kind is ever put into one.
    VERIFY_NOT_REACHED();
}

namespace {

// The reply of one call and the JavaScript context its answer is built in. Both belong to the
// UI thread, so they are released there whichever thread drops the last owner.
class PendingReply {
  public:
    PendingReply(WebKitScriptMessageReply* reply, JSCContext* context,
                 std::weak_ptr<BulkAnswerSink> sink)
        : m_reply(webkit_script_message_reply_ref(reply)),
          m_context(static_cast<JSCContext*>(g_object_ref(context))), m_sink(std::move(sink))
    {
    }
    ~PendingReply()
    {
        // The last owner may be dropped on any thread; the raw pointers are captured by value, so
        // the references stay held until the posted task releases them on the UI thread.
        post_to_ui([reply = m_reply, context = m_context] {
            webkit_script_message_reply_unref(reply);
            g_object_unref(context);
        });
    }
    PendingReply(PendingReply const&) = delete;
    PendingReply& operator=(PendingReply const&) = delete;

    void send(bool ok, Json const& value)
    {
        VERIFY(on_ui_thread());
        GObjectPtr<JSCValue> envelope(jsc_value_new_object(m_context, nullptr, nullptr));
        GObjectPtr<JSCValue> ok_value(jsc_value_new_boolean(m_context, ok));
        jsc_value_object_set_property(envelope.get(), "ok", ok_value.get());
        // On success the value goes under "value", on failure under "error", beside ok; for
        // example {ok: false, error: "..."}.
        jsc_value_object_set_property(envelope.get(), ok ? "value" : "error",
                                      wire_value(value, envelope.get()).get());
        webkit_script_message_reply_return_value(m_reply, envelope.get());
    }

  private:
    // The value on the wire; its large strings go to the sink, when it takes them, and the
    // envelope names them.
    GObjectPtr<JSCValue> wire_value(Json const& value, JSCValue* envelope)
    {
        auto sink = m_sink.lock();
        if (!sink || !sink->accepts_bulk_strings())
            return to_js_value(m_context, value);
        std::vector<std::string_view> bulk;
        auto wire = to_js_value(m_context, value, &bulk);
        if (bulk.empty())
            return wire;
        auto number = sink->send_bulk_answer(bulk);
        if (!number)
            return to_js_value(m_context, value);
        GObjectPtr<JSCValue> number_value(jsc_value_new_number(m_context, double(*number)));
        jsc_value_object_set_property(envelope, wire_bulk_key, number_value.get());
        return wire;
    }

    WebKitScriptMessageReply* m_reply;
    JSCContext* m_context;
    std::weak_ptr<BulkAnswerSink> m_sink;
};

} // namespace

Invocation::Responder reply_responder(WebKitScriptMessageReply* reply, JSCContext* context,
                                      std::weak_ptr<BulkAnswerSink> sink)
{
    auto pending = std::make_unique<PendingReply>(reply, context, std::move(sink));
    // The responder only posts: it may be called on any thread, while the reply is built and sent
    // on the UI thread with the value moved along.
    return [pending = std::move(pending)](bool ok, Json value) mutable {
        post_to_ui([pending = std::move(pending), ok, value = std::move(value)] {
            pending->send(ok, value);
        });
    };
}

} // namespace framework::internal
