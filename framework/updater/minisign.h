#pragma once

#include "base/result.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace framework::updater {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id {};
    std::array<std::uint8_t, 32> key {};
};

enum class MinisignAlgorithm {
    Ed25519,        // "Ed": the signature covers the data itself
    Ed25519Blake2b, // "ED": the signature covers the BLAKE2b-512 hash of the data
};

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Ed25519;
    MinisignKeyId key_id {};
    std::array<std::uint8_t, 64> signature {};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature {}; // over signature + trusted comment
};

// The key id as minisign prints it: 16 upper-case hex digits, most significant byte first.
std::string key_id_text(MinisignKeyId const& key_id);

// Reads the base64 text of a minisign public-key file (an untrusted-comment line, then the base64
// line of the 42-byte key). Fails with "The public key is not valid base64.", "The public key is
// not a minisign public key: <reason>." or "The public key uses an unsupported signature
// algorithm.".
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view base64_text);

// Reads the base64 text of a minisign signature file (untrusted comment, signature line, trusted
// comment, global signature). Fails with "The signature is not valid base64.", "The signature is
// not a minisign signature: <reason>." or "The signature uses an unsupported signature
// algorithm.".
Result<MinisignSignature> parse_minisign_signature(std::string_view base64_text);

// Checks that signature was made over data with the secret key of public_key, trusted comment
// included. Fails with "The signature was made with key id <id>, but the public key has key id
// <id>.", "The signature does not match the data." or "The trusted comment does not match the
// signature.".
Result<> verify_minisign(std::span<std::uint8_t const> data, MinisignSignature const& signature,
                         MinisignPublicKey const& public_key);

} // namespace framework::updater
