#pragma once

#include <optional>
#include <string>
#include <vector>

namespace test {

// Sets (or unsets, with nullopt) environment variables for one test and restores them after.
class ScopedEnv {
public:
    ScopedEnv() = default;
    ~ScopedEnv();
    ScopedEnv(ScopedEnv const&) = delete;
    ScopedEnv& operator=(ScopedEnv const&) = delete;

    void set(std::string const& name, std::optional<std::string> const& value);

private:
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    std::vector<Saved> m_saved;
};

}
