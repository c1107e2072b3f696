#pragma once

#include <filesystem>

namespace test {

// Makes a folder the process's current folder for one test, then goes back.
class ScopedCurrentFolder {
  public:
    explicit ScopedCurrentFolder(std::filesystem::path const& folder)
        : m_previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentFolder() { std::filesystem::current_path(m_previous); }
    ScopedCurrentFolder(ScopedCurrentFolder const&) = delete;
    ScopedCurrentFolder& operator=(ScopedCurrentFolder const&) = delete;

  private:
    std::filesystem::path m_previous;
};

} // namespace test
