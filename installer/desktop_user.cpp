#include "installer/desktop_user.h"

#include "base/split.h"
#include "platform/files.h"
#include "platform/process_as_user.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace installer {

namespace {

std::optional<unsigned> number_variable(char const* name)
{
    char const* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    unsigned value = 0;
    auto end = text + std::char_traits<char>::length(text);
    auto [rest, error] = std::from_chars(text, end, value);
    if (error != std::errc() || rest != end)
        return std::nullopt;
    return value;
}

// The user who asked for the elevation that started this process, when one did.
std::optional<unsigned> elevating_user()
{
    if (::geteuid() != 0)
        return std::nullopt;
    if (auto uid = number_variable("PKEXEC_UID"))
        return uid;
    return number_variable("SUDO_UID");
}

std::vector<std::string> own_environment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

// The numbers of a field of a process's status ("Uid:", "PPid:"); none when it cannot be read.
std::vector<unsigned> status_numbers(std::string_view status, std::string_view field)
{
    std::vector<unsigned> numbers;
    auto line = status.find(field);
    while (line != std::string_view::npos && line != 0 && status[line - 1] != '\n')
        line = status.find(field, line + 1);
    if (line == std::string_view::npos)
        return numbers;
    auto rest = status.substr(line + field.size());
    rest = rest.substr(0, rest.find('\n'));
    while (true) {
        auto begin = rest.find_first_not_of(" \t");
        if (begin == std::string_view::npos)
            return numbers;
        rest.remove_prefix(begin);
        unsigned value = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error != std::errc())
            return numbers;
        numbers.push_back(value);
        rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    }
}

// The environment a process was started with.
std::optional<std::vector<std::string>> environment_of(int pid)
{
    auto content = platform::read_file("/proc/" + std::to_string(pid) + "/environ");
    if (!content)
        return std::nullopt;
    std::vector<std::string> entries;
    for (auto entry : split_records(*content, '\0')) {
        if (entry.find('=') != std::string_view::npos)
            entries.emplace_back(entry);
    }
    return entries;
}

// The environment the process that asked for the elevation was started with: the nearest
// ancestor of the user's. Processes of root's may stand between it and this one: an elevated
// engine that runs another (the package an earlier uninstaller) serves the same user. Another
// owner ends the search.
std::optional<std::vector<std::string>> asking_environment(unsigned uid)
{
    for (int pid = ::getppid(); pid > 1;) {
        auto status = platform::read_file("/proc/" + std::to_string(pid) + "/status");
        if (!status)
            return std::nullopt;
        // Real, effective, saved and file-system ids: any of them being the user's will do, as
        // for sudo, which keeps the user's real id.
        auto ids = status_numbers(*status, "Uid:");
        if (std::ranges::find(ids, uid) != ids.end())
            return environment_of(pid);
        auto parent = status_numbers(*status, "PPid:");
        if (ids.empty() || std::ranges::any_of(ids, [](unsigned id) { return id != 0; }) ||
            parent.size() != 1)
            return std::nullopt;
        pid = static_cast<int>(parent.front());
    }
    return std::nullopt;
}

} // namespace

DesktopUser DesktopUser::find()
{
    DesktopUser user;
    auto asking = elevating_user();
    if (!asking) {
        user.m_uid = ::getuid();
        user.m_gid = ::getgid();
        user.m_environment = own_environment();
        return user;
    }
    user.m_is_self = false;
    user.m_uid = *asking;
    user.m_gid = *asking;
    std::string home = "/";
    passwd entry;
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(user.m_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
        user.m_gid = found->pw_gid;
        home = found->pw_dir;
        int count = 64;
        std::vector<gid_t> groups(static_cast<std::size_t>(count));
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<std::size_t>(count));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<std::size_t>(count));
        user.m_groups.assign(groups.begin(), groups.end());
        if (auto inherited = asking_environment(user.m_uid)) {
            user.m_environment = std::move(*inherited);
        } else {
            user.m_environment = { "HOME=" + home, std::string("USER=") + found->pw_name,
                                   std::string("LOGNAME=") + found->pw_name,
                                   "PATH=/usr/local/bin:/usr/bin:/bin" };
        }
    } else if (auto inherited = asking_environment(user.m_uid)) {
        user.m_environment = std::move(*inherited);
    } else {
        user.m_environment = { "HOME=/", "PATH=/usr/local/bin:/usr/bin:/bin" };
    }
    if (user.m_groups.empty())
        user.m_groups.push_back(user.m_gid);
    return user;
}

std::optional<std::string> DesktopUser::variable(std::string_view name) const
{
    for (auto const& entry : m_environment) {
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

static platform::ProgramIdentity identity_of(DesktopUser const& user, unsigned gid,
                                             std::vector<unsigned> const& groups,
                                             std::vector<std::string> const& environment)
{
    platform::ProgramIdentity identity;
    if (!user.is_self()) {
        identity.ids = platform::UserIds { .uid = user.uid(), .gid = gid, .groups = groups };
        identity.environment = environment;
    }
    return identity;
}

Result<> DesktopUser::start(std::string const& program, std::span<std::string const> arguments,
                            std::string const& folder) const
{
    auto identity = identity_of(*this, m_gid, m_groups, m_environment);
    identity.folder = folder;
    // It outlives the run: whoever reads the run's output must not wait for it.
    identity.output = platform::ProgramOutput::Discarded;
    return platform::start_program_as(identity, program, arguments);
}

Result<std::string> DesktopUser::run_engine(std::span<std::string const> arguments) const
{
    auto identity = identity_of(*this, m_gid, m_groups, m_environment);
    // The engine's own file may be gone (the uninstaller deletes itself); the kernel still
    // holds it.
    auto finished = TRY(platform::run_program_as(identity, "/proc/self/exe", arguments));
    if (finished.exit_code != 0) {
        auto errors = finished.errors.empty() ? "exit code " + std::to_string(finished.exit_code)
                                              : finished.errors;
        return fail(errors);
    }
    return finished.output;
}

} // namespace installer
