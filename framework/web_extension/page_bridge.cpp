/*
 * Carries bulk strings between a page's scripts and the program. send_arguments writes the bytes
 * of typed arrays into one file and sends its descriptor, with their lengths, under a fresh
 * number. take_message maps an answer's file, cuts it into JavaScript strings by the given
 * lengths, and hands them to the callback that take_answer registered under the same number.
 * Whichever half comes first, strings or callback, waits in a bounded map for the other;
 * start_document empties both maps.
 */
#include "framework/web_extension/page_bridge.h"

#include "framework/internal/bulk_strings.h"

#include "base/unique_fd.h"

#include <gio/gunixfdlist.h>

#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace framework::web_extension {

using internal::GObjectPtr;

// Of either kind, at most this many wait for their other half.
static constexpr std::size_t most_kept = 8;

// Stores value under number; when the map is full, the entry with the lowest number is dropped
// first, so halves whose partner never comes cannot pile up.
template <typename Map, typename Value>
static void keep(Map& map, std::uint64_t number, Value value)
{
    if (map.size() == most_kept)
        map.erase(map.begin());
    map.insert_or_assign(number, std::move(value));
}

void PageBridge::start_document(JSCContext* context, JSGlobalContextRef global)
{
    // The kept strings and callbacks belong to the old document's context and must not reach the
    // new document's scripts.
    m_answers.clear();
    m_waiting.clear();
    m_context = internal::add_ref(context);
    m_global = global;
}

// The file's bytes, mapped read-only; they stay as they are, the program sealed the file.
class MappedFile {
  public:
    // The view stays empty when fstat fails, the file is empty or mmap fails, so callers see zero
    // bytes rather than an error; MAP_POPULATE reads the pages in up front.
    explicit MappedFile(int fd)
    {
        struct stat status {};
        if (fstat(fd, &status) != 0 || status.st_size <= 0)
            return;
        auto size = std::size_t(status.st_size);
        auto* address = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
        if (address == MAP_FAILED)
            return;
        m_bytes = { static_cast<char const*>(address), size };
    }
    ~MappedFile()
    {
        // An empty view means nothing was mapped.
        if (!m_bytes.empty())
            munmap(const_cast<char*>(m_bytes.data()), m_bytes.size());
    }
    MappedFile(MappedFile const&) = delete;
    MappedFile& operator=(MappedFile const&) = delete;

    std::string_view bytes() const { return m_bytes; }

  private:
    std::string_view m_bytes;
};

// The collector also keeps what the thread's stack may still point to: run from the main loop
// itself, not from deep in a message's handling, whose stack held the page's large strings a
// moment ago. Twice: what the first collection finalises (a string that a wrapper held) goes
// only with the next.
static void collect_garbage_soon(JSGlobalContextRef global)
{
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer global) -> gboolean {
            JSGarbageCollect(static_cast<JSGlobalContextRef>(global));
            JSGarbageCollect(static_cast<JSGlobalContextRef>(global));
            return G_SOURCE_REMOVE;
        },
        const_cast<OpaqueJSContext*>(global), nullptr);
}

bool PageBridge::take_message(WebKitUserMessage* message)
{
    std::string_view name = webkit_user_message_get_name(message);
    if (name == internal::collect_garbage_message) {
        // Before the first document there is no context to collect in, yet the message still
        // counts as handled.
        if (m_global)
            collect_garbage_soon(m_global);
        return true;
    }
    if (name != internal::bulk_answer_message)
        return false;
    auto* parameters = webkit_user_message_get_parameters(message);
    auto* files = webkit_user_message_get_fd_list(message);
    // A malformed bulk answer, or one before the first document, is dropped but reported as
    // handled, so no other handler takes it.
    if (!parameters || !files || g_unix_fd_list_get_length(files) != 1 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE(internal::bulk_parameters_type)) ||
        !m_context)
        return true;
    std::uint64_t number = 0;
    // Child 0 is the answer's number; child 1 holds each string's byte length, the strings lying
    // end to end in the file.
    g_variant_get_child(parameters, 0, "t", &number);
    GVariant* lengths_value = g_variant_get_child_value(parameters, 1);
    gsize count = 0;
    auto const* lengths = static_cast<guint64 const*>(
        g_variant_get_fixed_array(lengths_value, &count, sizeof(guint64)));
    // UniqueFd closes the descriptor on return; the mapping outlives it until MappedFile's
    // destructor, after every string is built.
    UniqueFd file(g_unix_fd_list_get(files, 0, nullptr));
    MappedFile mapped(file.get());
    auto* context = m_context.get();
    GObjectPtr<JSCValue> strings(jsc_value_new_array(context, G_TYPE_NONE));
    std::size_t offset = 0;
    for (gsize i = 0; i < count; ++i) {
        auto available = mapped.bytes().size() - offset;
        // Each length is clamped to what remains of the file: a 10-byte file with lengths 4 and 8
        // gives strings of 4 and 6 bytes, and a failed mapping gives all empty strings.
        auto length = std::size_t(std::min<guint64>(lengths[i], available));
        // Static bytes: the engine copies them into its string before the file is unmapped.
        GBytes* bytes = g_bytes_new_static(mapped.bytes().data() + offset, length);
        GObjectPtr<JSCValue> text(jsc_value_new_string_from_bytes(context, bytes));
        g_bytes_unref(bytes);
        jsc_value_object_set_property_at_index(strings.get(), guint(i), text.get());
        offset += length;
    }
    g_variant_unref(lengths_value);
    // A waiting callback is called once and forgotten; otherwise the strings wait for take_answer.
    if (auto waiting = m_waiting.extract(number)) {
        GObjectPtr<JSCValue> result(jsc_value_function_call(waiting.mapped().get(), JSC_TYPE_VALUE,
                                                            strings.get(), G_TYPE_NONE));
        return true;
    }
    keep(m_answers, number, std::move(strings));
    return true;
}

void PageBridge::take_answer(std::uint64_t number, JSCValue* callback)
{
    // Strings already here are delivered at once and forgotten; otherwise the callback is kept,
    // with a reference of its own, until take_message brings them.
    if (auto strings = m_answers.extract(number)) {
        GObjectPtr<JSCValue> result(jsc_value_function_call(callback, JSC_TYPE_VALUE,
                                                            strings.mapped().get(), G_TYPE_NONE));
        return;
    }
    keep(m_waiting, number, internal::add_ref(callback));
}

std::optional<std::uint64_t> PageBridge::send_arguments(JSCContext* context, JSCValue* parts)
{
    std::vector<std::string_view> strings;
    std::vector<guint64> lengths;
    GObjectPtr<JSCValue> count_value(jsc_value_object_get_property(parts, "length"));
    // A missing or non-numeric length counts as zero parts.
    auto count = jsc_value_is_number(count_value.get()) ? jsc_value_to_int32(count_value.get()) : 0;
    // Holds each part so its typed-array storage, which strings points into, stays alive while the
    // file is written.
    std::vector<GObjectPtr<JSCValue>> items;
    for (int i = 0; i < count; ++i) {
        auto& item = items.emplace_back(jsc_value_object_get_property_at_index(parts, guint(i)));
        if (!jsc_value_is_typed_array(item.get())) {
            // A single part that is not a typed array sends nothing.
            jsc_context_throw(context, "A bulk string must be given as a typed array");
            return std::nullopt;
        }
        gsize length = 0;
        auto* data = static_cast<char const*>(jsc_value_typed_array_get_data(item.get(), &length));
        strings.emplace_back(data, length);
        lengths.push_back(length);
    }
    auto file = internal::write_bulk_strings(strings);
    if (!file) {
        jsc_context_throw(context, file.error().c_str());
        return std::nullopt;
    }
    // Numbers start at 1; a call whose file could not be written takes none.
    auto number = ++m_last_arguments;
    auto* lengths_value = g_variant_new_fixed_array(G_VARIANT_TYPE_UINT64, lengths.data(),
                                                    lengths.size(), sizeof(guint64));
    auto* parameters = g_variant_new("(t@at)", guint64(number), lengths_value);
    // The fd list takes ownership of the released descriptor, so UniqueFd must no longer close it.
    int descriptor = file->release();
    GObjectPtr<GUnixFDList> files(g_unix_fd_list_new_from_array(&descriptor, 1));
    auto* message = webkit_user_message_new_with_fd_list(internal::bulk_arguments_message,
                                                         parameters, files.get());
    webkit_web_page_send_message_to_view(m_page, message, nullptr, nullptr, nullptr);
    return number;
}

} // namespace framework::web_extension
