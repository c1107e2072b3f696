/*
 * Each set records the value a variable had just before it, and the destructor replays the records
 * newest first. Setting X to a and then to b replays b's record (a), then a's record (the
 * original), so X ends as before the test.
 */
#include "tests/support/scoped_env.h"

#include <cstdlib>
#include <ranges>

namespace test {

static void apply(std::string const& name, std::optional<std::string> const& value)
{
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
}

void ScopedEnv::set(std::string const& name, std::optional<std::string> const& value)
{
    char const* old = std::getenv(name.c_str());
    m_saved.push_back({ name, old ? std::optional<std::string>(old) : std::nullopt });
    apply(name, value);
}

ScopedEnv::~ScopedEnv()
{
    for (auto const& saved : std::views::reverse(m_saved))
        apply(saved.name, saved.value);
}

}
