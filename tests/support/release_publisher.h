#pragma once

#include "tests/support/https_test_server.h"
#include "tests/support/minisign_key.h"

#include <string>

namespace test {

// An update server on loopback that publishes releases signed with a key made for the test: the
// package at "/package" and the release manifest at "/updates/latest.json".
class ReleasePublisher {
  public:
    HttpsTestServer server;
    MinisignKey key { server.folder() / "keys", "release" };

    std::string manifest_url() const { return server.url("/updates/latest.json"); }

    // Publishes a package and a manifest offering it as version under platform, with notes;
    // returns the signature text the manifest carries.
    std::string publish(std::string const& version, std::string const& package,
                        std::string const& notes = "Заметки",
                        std::string const& platform = "linux-x86_64-run",
                        SignatureKind kind = SignatureKind::Prehashed);
};

} // namespace test
