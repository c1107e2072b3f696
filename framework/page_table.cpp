#include "framework/page_table.h"

#include "base/release_with.h"
#include "base/verify.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>

namespace framework {

// The entry stored under exactly this key, or nullptr. A perfect-hash map has one candidate
// slot per key; the key comparison tells a stored key from any other.
template <typename Entry>
static Entry const* find_entry(std::span<DisplacementPair const> displacements,
                               std::span<Entry const> entries, std::uint64_t hash_key,
                               std::string_view key)
{
    if (displacements.empty() || entries.empty())
        return nullptr;
    auto const& entry = entries[key_slot(key, hash_key, displacements, entries.size())];
    return entry.key == key ? &entry : nullptr;
}

using BrotliDecoder = OwnedBy<BrotliDecoderState, BrotliDecoderDestroyInstance>;

static std::optional<std::vector<std::uint8_t>> decode_stream(std::span<std::uint8_t const> stream)
{
    constexpr std::size_t buffer_size = 4096;
    BrotliDecoder decoder(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    VERIFY(decoder);

    std::vector<std::uint8_t> result;
    result.reserve(stream.size());
    std::array<std::uint8_t, buffer_size> output;
    std::size_t consumed = 0;
    for (;;) {
        // The input is already in memory: hand it over in buffer-sized pieces without a copy.
        std::size_t available_in = std::min(buffer_size, stream.size() - consumed);
        std::uint8_t const* next_in = stream.data() + consumed;
        std::size_t available_out = output.size();
        std::uint8_t* next_out = output.data();
        auto const state = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                         &available_out, &next_out, nullptr);
        consumed = static_cast<std::size_t>(next_in - stream.data());
        result.insert(result.end(), output.data(), next_out);
        switch (state) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Bytes after the end of the stream mean the entry is damaged.
            if (consumed != stream.size())
                return std::nullopt;
            return result;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
            if (consumed == stream.size())
                return std::nullopt; // Cut short.
            break;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            break;
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

std::optional<std::vector<std::uint8_t>> EmbeddedPageTable::get_page(std::string_view key) const
{
    auto const* entry = find_entry(pages_displacements, page_entries, pages_hash_key, key);
    if (!entry)
        return std::nullopt;
    return decode_stream(entry->data);
}

std::span<PageEntry const> EmbeddedPageTable::list_pages() const
{
    return page_entries;
}

std::vector<PolicyHash> EmbeddedPageTable::page_policy_hashes(std::string_view key) const
{
    std::vector<PolicyHash> hashes(global_hashes.begin(), global_hashes.end());
    if (auto const* list = find_entry(lists_displacements, page_hash_lists, lists_hash_key, key))
        hashes.insert(hashes.end(), list->hashes.begin(), list->hashes.end());
    return hashes;
}

} // namespace framework
