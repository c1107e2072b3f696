/*
 * Publishes one release on the test server. The package is written into the server's folder so it
 * can be signed, then served at /package. A JSON manifest maps the platform to its URL and
 * signature.
 */
#include "tests/support/release_publisher.h"

#include <nlohmann/json.hpp>

namespace test {

std::string ReleasePublisher::publish(std::string const& version, std::string const& package,
                                      std::string const& notes, std::string const& platform,
                                      SignatureKind kind)
{
    server.folder().write("package", package);
    auto signature = key.sign(server.folder() / "package", kind);
    server.set_route("/package", { .body = package });
    // The platform key holds an object with url and signature, beside version, notes and a fixed
    // pub_date.
    nlohmann::json manifest {
        { "version", version },
        { "notes", notes },
        { "pub_date", "2026-03-01T10:00:00Z" },
        { "platforms",
          { { platform, { { "url", server.url("/package") }, { "signature", signature } } } } }
    };
    server.set_route("/updates/latest.json", { .body = manifest.dump() });
    return signature;
}

} // namespace test
