#pragma once

#include <filesystem>
#include <string>

namespace test {

enum class SignatureKind { Prehashed, Legacy };

// A minisign key pair made with the minisign tool in a folder of the test.
class MinisignKey {
  public:
    MinisignKey(std::filesystem::path const& folder, std::string const& name);

    // The base64 text of the public-key file, as an updater configuration holds it.
    std::string public_key_base64() const;
    // Signs a file; returns the base64 text of its signature file.
    std::string sign(std::filesystem::path const& file,
                     SignatureKind kind = SignatureKind::Prehashed) const;

  private:
    std::filesystem::path m_public;
    std::filesystem::path m_secret;
};

// The standard base64 text of a file's bytes.
std::string base64_of_file(std::filesystem::path const& path);

} // namespace test
