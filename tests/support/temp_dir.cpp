/*
 * Creates a unique directory with mkdtemp under the chosen base and removes it recursively at the
 * end; files are written and read by paths relative to it.
 */
#include "tests/support/temp_dir.h"

#include "tests/support/file_bytes.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <system_error>

namespace test {

TempDir::TempDir(TempBase base)
{
    std::string pattern;
    switch (base) {
    case TempBase::TemporaryFolder:
        pattern = (std::filesystem::temp_directory_path() / "quillmark-test-XXXXXX").string();
        break;
    case TempBase::Sockets:
        pattern = "/tmp/qm-XXXXXX";
        break;
    case TempBase::OtherUsers:
        pattern = "/tmp/quillmark-test-XXXXXX";
        break;
    }
    // mkdtemp fills in the XXXXXX of pattern in place; with no directory no test can go on, so a
    // failure aborts.
    char* made = mkdtemp(pattern.data());
    if (made == nullptr)
        std::abort();
    m_path = made;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps remove_all from throwing out of the destructor.
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::write(std::string_view relative, std::string_view bytes) const
{
    auto target = m_path / relative;
    std::filesystem::create_directories(target.parent_path());
    // std::ofstream truncates an existing file, so write replaces its content.
    std::ofstream(target, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::read(std::string_view relative) const
{
    return file_bytes(m_path / relative);
}

}
