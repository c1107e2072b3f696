// The build step that makes the package file: package_builder OUTPUT ENGINE NAME=FILE...
// Each FILE is packed under NAME with its permission bits.

#include "installer/payload.h"
#include "platform/files.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

std::vector<std::uint8_t> as_bytes(std::string const& text)
{
    return { text.begin(), text.end() };
}

int failed(std::string const& text)
{
    std::fprintf(stderr, "package_builder: %s\n", text.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // With only OUTPUT and ENGINE given, a package with no files is built.
    if (argc < 3)
        return failed("usage: package_builder OUTPUT ENGINE NAME=FILE...");
    std::string output = argv[1];
    auto engine = platform::read_file(argv[2]);
    if (!engine)
        return failed(std::string(argv[2]) + ": " + engine.error());

    std::vector<installer::PackedFile> files;
    for (int i = 3; i < argc; ++i) {
        std::string item = argv[i];
        // The first '=' splits the item, so a FILE path may itself contain '='; an empty NAME is
        // refused.
        auto equals = item.find('=');
        if (equals == std::string::npos || equals == 0)
            return failed("not NAME=FILE: " + item);
        auto path = item.substr(equals + 1);
        auto bytes = platform::read_file(path);
        // The permission bits are taken from the file on disk, without the set-id and sticky bits.
        struct stat status;
        if (!bytes || ::stat(path.c_str(), &status) != 0)
            return failed(path + ": " + (bytes ? "cannot be looked at" : bytes.error()));
        files.push_back({ .name = item.substr(0, equals),
                          .mode = static_cast<unsigned>(status.st_mode & 0777),
                          .bytes = as_bytes(*bytes) });
    }
    // build_package refuses an engine that has anything after its ELF end.
    auto package = installer::build_package(as_bytes(*engine), files);
    if (!package)
        return failed(package.error());
    if (auto written = platform::write_file(
            output, { reinterpret_cast<char const*>(package->data()), package->size() });
        !written)
        return failed(output + ": " + written.error());
    // Set after writing, so the package is executable whatever mode write_file gave it.
    if (::chmod(output.c_str(), 0755) != 0)
        return failed(output + ": cannot be made executable");
    return 0;
}
