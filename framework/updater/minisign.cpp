/*
 * Parses minisign public-key and signature files that arrive as base64 text, then checks data
 * against them with libsodium. Each file is first decoded whole, split into lines, and checked for
 * the untrusted-comment line. The payload lines are then decoded from base64 again and sliced at
 * fixed offsets into the fixed-size arrays of the key and signature records. verify_minisign
 * checks the key ids, then the detached signature over the data or its BLAKE2b hash, then the
 * global signature over the signature and the trusted comment.
 */
#include "framework/updater/minisign.h"

#include "base/ascii.h"
#include "base/split.h"

#include <sodium.h>

#include <algorithm>

#include <optional>
#include <vector>

namespace framework::updater {

static constexpr std::string_view untrusted_prefix = "untrusted comment: ";
static constexpr std::string_view trusted_prefix = "trusted comment: ";
// A minisign file is a few short lines; anything larger is not one.
static constexpr std::size_t max_file_length = 64 * 1024;

static std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view text)
{
    text = trim_ascii(text);
    // Every 4 base64 characters give at most 3 bytes, and the extra 3 leave room for a final
    // group. For 56 characters the buffer holds 45 bytes, and length reports the real count.
    std::vector<std::uint8_t> bytes(text.size() / 4 * 3 + 3);
    std::size_t length = 0;
    char const* end = nullptr;
    // end must reach the end of the text, so any trailing character the decoder stopped at makes
    // the whole text invalid rather than silently cut short.
    if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                          &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return std::nullopt;
    bytes.resize(length);
    return bytes;
}

// The lines of a file, without their "\n" or "\r\n" ends.
static std::vector<std::string_view> lines_of(std::string_view text)
{
    auto lines = split_records(text, '\n');
    for (auto& line : lines) {
        if (line.ends_with('\r'))
            line.remove_suffix(1);
    }
    return lines;
}

template <std::size_t N>
static void copy_into(std::array<std::uint8_t, N>& target, std::vector<std::uint8_t> const& source,
                      std::size_t offset)
{
    // source must hold offset + N bytes; the exact length check in decode_line is what guarantees
    // that for each caller here.
    std::copy_n(source.begin() + static_cast<std::ptrdiff_t>(offset), N, target.begin());
}

static Result<std::vector<std::string_view>> file_lines(std::string_view file, std::size_t count,
                                                        std::string_view what)
{
    auto lines = lines_of(file);
    if (lines.size() < count)
        return fail("The " + std::string(what) + " is not a minisign " + std::string(what) +
                    ": it has too few lines.");
    if (!lines[0].starts_with(untrusted_prefix))
        return fail("The " + std::string(what) + " is not a minisign " + std::string(what) +
                    ": the first line is not an untrusted comment.");
    return lines;
}

static Result<std::string> decode_file(std::string_view base64_text, std::string_view what)
{
    // The limit applies to the base64 text before decoding, so oversized input is refused before
    // any buffer is made for it.
    if (base64_text.size() > max_file_length)
        return fail("The " + std::string(what) + " is too long.");
    auto file = decode_base64(base64_text);
    if (!file)
        return fail("The " + std::string(what) + " is not valid base64.");
    return std::string(file->begin(), file->end());
}

// A base64 line that must hold exactly length bytes; fault names it when it does not.
static Result<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t length,
                                                     std::string const& fault)
{
    auto bytes = decode_base64(line);
    if (!bytes || bytes->size() != length)
        return fail(fault);
    return std::move(*bytes);
}

std::string key_id_text(MinisignKeyId const& key_id)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    // Bytes are written last to first as uppercase hex: if the last two bytes are 0xAB then 0x01,
    // the text begins "01AB".
    for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) {
        text += digits[*it >> 4];
        text += digits[*it & 0xF];
    }
    return text;
}

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text)
{
    auto file = TRY(decode_file(base64_text, "public key"));
    auto lines = TRY(file_lines(file, 2, "public key"));
    // The 42 bytes are two algorithm bytes, the key id from offset 2, and the 32-byte Ed25519 key
    // from offset 10.
    auto key = TRY(decode_line(
        lines[1], 42,
        "The public key is not a minisign public key: the key line is not 42 bytes of base64."));
    if (key[0] != 'E' || key[1] != 'd')
        return fail("The public key uses an unsupported signature algorithm.");
    MinisignPublicKey public_key;
    copy_into(public_key.key_id, key, 2);
    copy_into(public_key.key, key, 10);
    return public_key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text)
{
    auto file = TRY(decode_file(base64_text, "signature"));
    auto lines = TRY(file_lines(file, 4, "signature"));
    // Laid out like the key line: two algorithm bytes, the key id from offset 2, then the 64-byte
    // signature from offset 10, 74 bytes in all.
    auto signature_line = TRY(decode_line(lines[1], 74,
                                          "The signature is not a minisign signature: the "
                                          "signature line is not 74 bytes of base64."));
    if (!lines[2].starts_with(trusted_prefix))
        return fail(
            "The signature is not a minisign signature: the third line is not a trusted comment.");
    auto global = TRY(decode_line(lines[3], 64,
                                  "The signature is not a minisign signature: the global signature "
                                  "is not 64 bytes of base64."));

    MinisignSignature signature;
    auto tag = std::string_view(reinterpret_cast<char const*>(signature_line.data()), 2);
    if (tag == "Ed")
        signature.algorithm = MinisignAlgorithm::Ed25519;
    else if (tag == "ED")
        signature.algorithm = MinisignAlgorithm::Ed25519Blake2b;
    else
        return fail("The signature uses an unsupported signature algorithm.");
    copy_into(signature.key_id, signature_line, 2);
    copy_into(signature.signature, signature_line, 10);
    // The trusted comment is kept as the text after its prefix, because the global signature
    // covers exactly those bytes.
    signature.trusted_comment = lines[2].substr(trusted_prefix.size());
    copy_into(signature.global_signature, global, 0);
    return signature;
}

static bool ed25519_valid(std::array<std::uint8_t, 64> const& signature,
                          std::span<std::uint8_t const> message, MinisignPublicKey const& key)
{
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(),
                                       key.key.data()) == 0;
}

Result<> verify_minisign(std::span<std::uint8_t const> data, MinisignSignature const& signature,
                         MinisignPublicKey const& public_key)
{
    // sodium_init may be called more than once; only a negative result means the library could not
    // start.
    if (sodium_init() < 0)
        return fail("The signature cannot be checked: the crypto library did not start.");
    if (signature.key_id != public_key.key_id)
        return fail("The signature was made with key id " + key_id_text(signature.key_id) +
                    ", but the public key has key id " + key_id_text(public_key.key_id) + ".");

    bool valid = false;
    // For the prehashed variant the signature covers the 64-byte BLAKE2b hash of the data, not the
    // data itself.
    if (signature.algorithm == MinisignAlgorithm::Ed25519Blake2b) {
        std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash {};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        valid = ed25519_valid(signature.signature, hash, public_key);
    } else {
        valid = ed25519_valid(signature.signature, data, public_key);
    }
    if (!valid)
        return fail("The signature does not match the data.");

    // The global signature covers the 64 signature bytes followed by the trusted comment, so an
    // altered comment fails here even when the data matched.
    std::vector<std::uint8_t> global_message(signature.signature.begin(),
                                             signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (!ed25519_valid(signature.global_signature, global_message, public_key))
        return fail("The trusted comment does not match the signature.");
    return {};
}

} // namespace framework::updater
