/*
 * Tests minisign signature parsing and verification with keys and signatures made by
 * test::MinisignKey in a temporary folder. Signed holds the folder, the key and the data:
 * signature writes the data and signs it, decoded_signature gives the raw signature file, and
 * encoded turns edited text back into the base64 form that parse_minisign_signature takes. The
 * tests cover both signature kinds, changed data, wrong keys, an edited trusted comment, how key
 * ids are printed, CRLF line ends, and the exact error for each malformed signature or public key.
 */
#include "framework/updater/minisign.h"

#include "tests/support/file_bytes.h"
#include "tests/support/minisign_key.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

using namespace framework::updater;

namespace {

struct Signed {
    test::TempDir folder;
    // key is declared after folder, so it is constructed once the folder exists.
    test::MinisignKey key { folder.path(), "key" };
    std::string data = "the package bytes\n";

    std::string signature(test::SignatureKind kind)
    {
        // The data is written again on each call, so a signature always covers the current
        // contents of data.
        folder.write("data", data);
        return key.sign(folder / "data", kind);
    }
    // The base64 text of a file holding text.
    std::string encoded(std::string const& text)
    {
        folder.write("encoded", text);
        return test::base64_of_file(folder / "encoded");
    }
    // The decoded signature file, changed by edit, encoded again.
    std::string edited_signature(std::string (*edit)(std::string))
    {
        return encoded(edit(decoded_signature()));
    }
    std::string decoded_signature()
    {
        // Always signs in the prehashed kind, then reads the signature file left beside data.
        signature(test::SignatureKind::Prehashed);
        return test::file_bytes(folder / "data.minisig");
    }
    std::span<std::uint8_t const> bytes() const
    {
        // A view of data, valid only while the fixture lives and data is unchanged.
        return { reinterpret_cast<std::uint8_t const*>(data.data()), data.size() };
    }
};

} // namespace

static MinisignPublicKey public_key_of(test::MinisignKey const& key)
{
    auto parsed = parse_minisign_public_key(key.public_key_base64());
    EXPECT_TRUE(parsed.has_value()) << parsed.error();
    // On a parse failure the test is marked failed and a default key is returned, so the caller
    // still has a key to pass on.
    return parsed.value_or(MinisignPublicKey {});
}

TEST(Minisign, VerifiesPrehashedAndLegacySignatures)
{
    Signed fixture;
    for (auto kind : { test::SignatureKind::Prehashed, test::SignatureKind::Legacy }) {
        SCOPED_TRACE(kind == test::SignatureKind::Prehashed ? "prehashed" : "legacy");
        auto signature = parse_minisign_signature(fixture.signature(kind));
        ASSERT_TRUE(signature.has_value()) << signature.error();
        // Prehashed signatures carry the Ed25519-over-BLAKE2b algorithm and legacy signatures
        // plain Ed25519.
        EXPECT_EQ(signature->algorithm, kind == test::SignatureKind::Prehashed
                                            ? MinisignAlgorithm::Ed25519Blake2b
                                            : MinisignAlgorithm::Ed25519);
        EXPECT_TRUE(signature->trusted_comment.starts_with("timestamp:"))
            << signature->trusted_comment;
        auto verified = verify_minisign(fixture.bytes(), *signature, public_key_of(fixture.key));
        EXPECT_TRUE(verified.has_value()) << verified.error();
    }
}

TEST(Minisign, RefusesChangedData)
{
    Signed fixture;
    for (auto kind : { test::SignatureKind::Prehashed, test::SignatureKind::Legacy }) {
        auto signature = parse_minisign_signature(fixture.signature(kind)).value();
        std::string changed = fixture.data;
        // Flipping the low bit turns the leading 't' into 'u', so a single changed bit must
        // already fail verification.
        changed[0] ^= 1;
        auto verified = verify_minisign(
            { reinterpret_cast<std::uint8_t const*>(changed.data()), changed.size() }, signature,
            public_key_of(fixture.key));
        ASSERT_FALSE(verified.has_value());
        EXPECT_EQ(verified.error(), "The signature does not match the data.");
    }
}

TEST(Minisign, RefusesAnotherKeysSignatureByKeyId)
{
    Signed fixture;
    test::MinisignKey other(fixture.folder.path(), "other");
    auto signature =
        parse_minisign_signature(fixture.signature(test::SignatureKind::Prehashed)).value();
    auto other_key = public_key_of(other);
    // The two keys' ids differ, and the error names both of them in key_id_text form.
    auto verified = verify_minisign(fixture.bytes(), signature, other_key);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(),
              "The signature was made with key id " + key_id_text(signature.key_id) +
                  ", but the public key has key id " + key_id_text(other_key.key_id) + ".");
}

TEST(Minisign, RefusesASignatureFromAnotherKeyUnderTheSameKeyId)
{
    Signed fixture;
    test::MinisignKey other(fixture.folder.path(), "other");
    auto signature =
        parse_minisign_signature(fixture.signature(test::SignatureKind::Prehashed)).value();
    auto other_key = public_key_of(other);
    // Copying the signature's key id onto the other key gets past the id comparison, so this
    // failure must come from the signature check itself.
    other_key.key_id = signature.key_id;
    auto verified = verify_minisign(fixture.bytes(), signature, other_key);
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), "The signature does not match the data.");
}

TEST(Minisign, RefusesAChangedTrustedComment)
{
    Signed fixture;
    auto text = fixture.edited_signature([](std::string file) {
        // Capitalises the 't' of the timestamp; the file still parses, but the global signature
        // that covers the trusted comment no longer matches.
        auto at = file.find("trusted comment: ");
        at = file.find("timestamp", at);
        file[at] = 'T';
        return file;
    });
    auto signature = parse_minisign_signature(text);
    ASSERT_TRUE(signature.has_value()) << signature.error();
    auto verified = verify_minisign(fixture.bytes(), *signature, public_key_of(fixture.key));
    ASSERT_FALSE(verified.has_value());
    EXPECT_EQ(verified.error(), "The trusted comment does not match the signature.");
}

TEST(Minisign, ShowsKeyIdsAsMinisignPrintsThem)
{
    Signed fixture;
    auto public_file = test::file_bytes(fixture.folder / "key.pub");
    // minisign prints the id without leading zeros; ours always has its 16 digits.
    auto start = public_file.find("public key ") + 11;
    auto printed = public_file.substr(start, public_file.find('\n', start) - start);
    auto ours = key_id_text(public_key_of(fixture.key).key_id);
    ASSERT_EQ(ours.size(), 16u);
    // Leading zeros are stripped from both before the comparison, so ours "0000123456789012" and a
    // printed "123456789012" both become "123456789012".
    EXPECT_EQ(ours.substr(ours.find_first_not_of('0')), printed.substr(printed.find_first_not_of('0')));
}

TEST(Minisign, AcceptsCarriageReturnLineEnds)
{
    Signed fixture;
    // Every newline becomes CRLF, so the parser must drop the carriage return from each line, the
    // trusted comment included, for verification to pass.
    auto text = fixture.edited_signature([](std::string file) {
        std::string crlf;
        for (char c : file)
            crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
    });
    auto signature = parse_minisign_signature(text);
    ASSERT_TRUE(signature.has_value()) << signature.error();
    EXPECT_TRUE(
        verify_minisign(fixture.bytes(), *signature, public_key_of(fixture.key)).has_value());
}

TEST(Minisign, NamesTheFaultOfAMalformedSignature)
{
    Signed fixture;
    auto file = fixture.decoded_signature();
    // line(n) gives line n of the decoded file without its newline: 0 is the untrusted comment, 1
    // the signature line, 2 the trusted comment and 3 the global signature.
    auto line = [&](int index) {
        std::size_t start = 0;
        for (int i = 0; i < index; ++i)
            start = file.find('\n', start) + 1;
        return file.substr(start, file.find('\n', start) - start);
    };
    struct Case {
        std::string text; // the base64 text handed over
        std::string error;
    };
    std::string const not_minisign = "The signature is not a minisign signature: ";
    // Each case breaks one part and keeps the rest valid, so its error names that part; the empty
    // text decodes to nothing and fails as too few lines, while 70000 valid base64 characters fail
    // only on length.
    Case const cases[] = {
        { "not base64!", "The signature is not valid base64." },
        { "", "The signature is not a minisign signature: it has too few lines." },
        { fixture.encoded(line(0) + "\n" + line(1) + "\n"),
          not_minisign + "it has too few lines." },
        { fixture.encoded("comment\n" + line(1) + "\n" + line(2) + "\n" + line(3) + "\n"),
          not_minisign + "the first line is not an untrusted comment." },
        { fixture.encoded(line(0) + "\nRUQ=\n" + line(2) + "\n" + line(3) + "\n"),
          not_minisign + "the signature line is not 74 bytes of base64." },
        { fixture.encoded(line(0) + "\n" + line(1) + "\ncomment\n" + line(3) + "\n"),
          not_minisign + "the third line is not a trusted comment." },
        { fixture.encoded(line(0) + "\n" + line(1) + "\n" + line(2) + "\nAAAA\n"),
          not_minisign + "the global signature is not 64 bytes of base64." },
        { fixture.encoded(line(0) + "\n" + "X" + line(1).substr(1) + "\n" + line(2) + "\n" +
                          line(3) + "\n"),
          "The signature uses an unsupported signature algorithm." },
        { std::string(70000, 'A'), "The signature is too long." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        auto signature = parse_minisign_signature(c.text);
        ASSERT_FALSE(signature.has_value());
        EXPECT_EQ(signature.error(), c.error);
    }
}

TEST(Minisign, NamesTheFaultOfAMalformedPublicKey)
{
    Signed fixture;
    auto public_file = test::file_bytes(fixture.folder / "key.pub");
    auto comment = public_file.substr(0, public_file.find('\n'));
    // The 56 base64 characters after the comment are the key line, which decodes to the 42 bytes
    // that the error text names.
    auto key_line = public_file.substr(comment.size() + 1, 56);
    struct Case {
        std::string text;
        std::string error;
    };
    // Cutting the key line to 52 characters decodes to 39 bytes, short of 42, while a leading X
    // keeps the length but brings the unsupported-algorithm error.
    Case const cases[] = {
        { "%%%%", "The public key is not valid base64." },
        { fixture.encoded(comment + "\n"),
          "The public key is not a minisign public key: it has too few lines." },
        { fixture.encoded("key\n" + key_line + "\n"),
          "The public key is not a minisign public key: the first line is not an untrusted "
          "comment." },
        { fixture.encoded(comment + "\n" + key_line.substr(0, 52) + "\n"),
          "The public key is not a minisign public key: the key line is not 42 bytes of base64." },
        { fixture.encoded(comment + "\nX" + key_line.substr(1) + "\n"),
          "The public key uses an unsupported signature algorithm." },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.error);
        auto key = parse_minisign_public_key(c.text);
        ASSERT_FALSE(key.has_value());
        EXPECT_EQ(key.error(), c.error);
    }
}
