/*
 * Makes a minisign key pair with the minisign tool and signs files with it, giving keys and
 * signatures as the base64 text of their files. Each step runs an outside program through
 * run_command, and a failing one is only recorded with EXPECT. The test therefore goes on, and the
 * text returned may be empty.
 */
#include "tests/support/minisign_key.h"

#include "tests/support/run_command.h"

#include <gtest/gtest.h>

namespace test {

std::string base64_of_file(std::filesystem::path const& path)
{
    std::string text;
    // -w0 keeps base64 from wrapping, so the text comes back as one unbroken line.
    EXPECT_EQ(run_command({ "base64", "-w0", path.string() }, &text), 0)
        << "base64 could not read " << path;
    return text;
}

MinisignKey::MinisignKey(std::filesystem::path const& folder, std::string const& name)
    : m_public(folder / (name + ".pub")), m_secret(folder / (name + ".key"))
{
    std::filesystem::create_directories(folder);
    std::string ignored;
    // -G makes the pair and -W leaves the secret key without a password, so sign never stops to
    // ask for one.
    EXPECT_EQ(
        run_command({ "minisign", "-G", "-W", "-p", m_public.string(), "-s", m_secret.string() },
                    &ignored),
        0)
        << "minisign could not make a key pair";
}

std::string MinisignKey::public_key_base64() const
{
    return base64_of_file(m_public);
}

std::string MinisignKey::sign(std::filesystem::path const& file, SignatureKind kind) const
{
    auto signature = file.string() + ".minisig";
    std::vector<std::string> argv { "minisign", "-S",          "-q", "-s",     m_secret.string(),
                                    "-m",       file.string(), "-x", signature };
    if (kind == SignatureKind::Legacy)
        argv.push_back("-l");
    EXPECT_EQ(run_command(argv), 0) << "minisign could not sign " << file;
    return base64_of_file(signature);
}

} // namespace test
