#include "files/process_tag.hpp"

#include "files/file_bytes.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fmt/format.h>
#include <unistd.h>

namespace velk::files {

namespace {

// Field 22 of /proc/{pid}/stat. The command name (field 2) may hold spaces and parentheses, so the fields
// are counted from the last ")".
std::optional<std::uint64_t> start_time_of(pid_t pid)
{
    auto stat = read_file_bytes(fmt::format("/proc/{}/stat", pid), 4096);
    if (!stat)
        return std::nullopt;
    auto close = stat->rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::string_view rest(*stat);
    rest.remove_prefix(close + 1);
    // After ")" come field 3 (state) onwards; the start time is the 20th of them.
    for (int field = 3; field < 22; ++field) {
        auto space = rest.find(' ', 1);
        if (space == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(space);
    }
    rest.remove_prefix(1);
    std::uint64_t start = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
    if (error != std::errc() || end == rest.data())
        return std::nullopt;
    return start;
}

bool all_digits(std::string_view text)
{
    return !text.empty() && text.size() <= 20 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}

std::string own_process_tag()
{
    // Worked out again in a forked child, which is a process of its own.
    thread_local pid_t known = 0;
    thread_local std::string tag;
    if (auto pid = ::getpid(); pid != known) {
        tag = fmt::format("{}-{}", pid, start_time_of(pid).value_or(0));
        known = pid;
    }
    return tag;
}

std::optional<ProcessTag> parse_process_tag(std::string_view text)
{
    auto dash = text.find('-');
    auto pid_text = text.substr(0, dash);
    auto start_text = dash == std::string_view::npos ? std::string_view("0") : text.substr(dash + 1);
    if (!all_digits(pid_text) || !all_digits(start_text))
        return std::nullopt;
    ProcessTag tag;
    if (std::from_chars(pid_text.data(), pid_text.data() + pid_text.size(), tag.pid).ec != std::errc() || tag.pid <= 0)
        return std::nullopt;
    if (std::from_chars(start_text.data(), start_text.data() + start_text.size(), tag.start).ec != std::errc())
        return std::nullopt;
    return tag;
}

bool process_running(ProcessTag const& tag)
{
    if (::kill(tag.pid, 0) != 0 && errno == ESRCH)
        return false;
    if (tag.start == 0)
        return true;
    // A process whose start cannot be read (gone meanwhile, or /proc hidden) is taken at its id's word.
    auto start = start_time_of(tag.pid);
    return !start || *start == tag.start;
}

}
