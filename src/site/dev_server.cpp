/*
 * Starts a site's dev server through its package manager and collects what it prints. A start
 * retires the previous server, resets the log under a new generation number, picks the script from
 * package.json and launches the process. One detached thread per pipe then cuts the output into
 * lines and pushes them into the shared log, where the announced port is picked up. The generation
 * ties the parts together: a reader whose number is no longer current can change nothing in the
 * log.
 */
#include "site/dev_server.hpp"

#include "files/error_text.hpp"
#include "files/read_text.hpp"
#include "lib/json_depth.hpp"
#include "site/output_text.hpp"
#include "site/package_manager.hpp"
#include "site/tool_env.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>
#include <unistd.h>

namespace velk::site {

namespace {

// package.json is read up to this size; a bigger one counts as having no scripts.
constexpr std::size_t max_package_json = 262'144;

bool qualifies_as_script_name(std::string_view name)
{
    // The empty name needs its own test, because all_of is true for an empty range.
    return !name.empty() && std::ranges::all_of(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '.'
            || c == '_' || c == '-';
    });
}

nlohmann::json read_scripts(std::filesystem::path const& root)
{
    std::ifstream file(root / "package.json", std::ios::binary);
    if (!file)
        return nlohmann::json::object();
    // One byte more than the limit is asked for, so that a file of exactly 262,144 bytes is
    // accepted while a longer one shows itself by filling the extra byte.
    std::string text(max_package_json + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > max_package_json)
        return nlohmann::json::object();
    auto parsed = parse_json_within(text);
    if (!parsed || !parsed->is_object() || !parsed->contains("scripts") || !(*parsed)["scripts"].is_object())
        return nlohmann::json::object();
    return (*parsed)["scripts"];
}

std::string start_error_text(std::string_view pm, std::error_code error)
{
    auto text = files::system_error_text(error);
    auto lower = text::ascii_lower(text);
    if (text.find("os error 2") != std::string::npos || lower.find("not found") != std::string::npos
        || lower.find("cannot find") != std::string::npos)
        return fmt::format("Could not run `{0}`. Install Node.js (and {0}) and ensure it is on PATH.", pm);
    return text;
}

// Runs on its own thread, owns `fd`, and holds the log through its own shared pointer, so the log
// lives as long as the reader does.
void read_lines(int fd, std::shared_ptr<DevLog> log, std::uint64_t generation)
{
    std::array<char, 8192> buffer;
    LineCutter lines;
    // The text is decoded before locking, and the lock is held for one line at a time, so status
    // and log requests can get in between.
    auto const take = [&](std::string_view raw) {
        auto line = text::lossy_utf8(raw);
        std::scoped_lock lock(log->mutex);
        push_line(*log, generation, line, std::chrono::steady_clock::now());
    };
    while (true) {
        auto got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means that every process holding the write end has closed it; a real error ends the
        // reading in the same way.
        if (got <= 0)
            break;
        lines.feed({ buffer.data(), static_cast<std::size_t>(got) }, take);
    }
    // The remainder must be delivered before the count drops, because dev_server_status takes a
    // count of zero to mean that the last lines have arrived. It also has to come before the lock
    // below, which `take` acquires itself.
    lines.finish(take);
    ::close(fd);
    std::scoped_lock lock(log->mutex);
    // A new start sets the count to 0 and counts its own readers, so a late reader of generation 3
    // must not lower the count of generation 4.
    if (log->generation == generation && log->open_streams > 0)
        --log->open_streams;
}

}

std::string dev_script(nlohmann::json const& scripts)
{
    if (!scripts.is_object())
        return "dev";
    if (scripts.contains("dev"))
        return "dev";
    // With "start" running "node server.js" and "serve" running "astro dev --port 3000", "start"
    // fails the text search, "develop" is not found, and "serve" is chosen. The string test must
    // come before get_ref, which throws on any other type.
    auto runs_astro_dev = [&](std::string const& name) {
        if (!qualifies_as_script_name(name))
            return false;
        auto found = scripts.find(name);
        return found != scripts.end() && found->is_string() && found->get_ref<std::string const&>().find("astro dev") != std::string::npos;
    };
    for (char const* name : { "start", "develop", "serve" }) {
        if (runs_astro_dev(name))
            return name;
    }
    // nlohmann's objects keep their keys in byte order.
    for (auto const& [name, value] : scripts.items()) {
        if (runs_astro_dev(name))
            return name;
    }
    return "dev";
}

std::optional<std::uint16_t> announced_port(std::string_view line)
{
    for (std::string_view prefix : { "localhost:", "127.0.0.1:", "[::1]:" }) {
        auto at = line.find(prefix);
        if (at == std::string_view::npos)
            continue;
        auto digits = line.substr(at + prefix.size());
        auto length = std::ranges::find_if(digits, [](char c) { return c < '0' || c > '9'; }) - digits.begin();
        digits = digits.substr(0, static_cast<std::size_t>(length));
        // Leading zeros are allowed; the value must fit 16 bits.
        while (digits.size() > 1 && digits.front() == '0')
            digits.remove_prefix(1);
        // Ruling out empty and overlong digits first keeps std::stoul from throwing. A value such
        // as 70000 passes this test, fails the next one, and the search goes on with the following
        // prefix.
        if (digits.empty() || digits.size() > 5)
            continue;
        auto value = std::stoul(std::string(digits));
        if (value <= 65535)
            return static_cast<std::uint16_t>(value);
    }
    return std::nullopt;
}

void push_line(DevLog& log, std::uint64_t generation, std::string_view line, MonoTime time)
{
    if (generation != log.generation)
        return;
    // Set before the blank-line test, so blank output also counts as a sign of life.
    log.last_output = time;
    // The search runs on the raw line: a colour code inside the address hides it.
    if (!log.port_found && line.find("Local") != std::string_view::npos) {
        if (auto port = announced_port(line)) {
            log.port_found = true;
            log.port = *port;
        }
    }
    auto stripped = strip_ansi(line);
    if (text::trim_unicode_space(stripped).empty())
        return;
    if (log.lines.size() >= DevLog::capacity)
        log.lines.pop_front();
    log.lines.push_back(std::move(stripped));
}

void read_dev_output(int standard_output, int standard_error, std::shared_ptr<DevLog> const& log, std::uint64_t generation)
{
    for (int fd : { standard_output, standard_error }) {
        if (fd < 0)
            continue;
        {
            // Counted before the thread exists; otherwise a status request could see zero while a
            // reader was still about to start.
            std::scoped_lock lock(log->mutex);
            ++log->open_streams;
        }
        std::thread(read_lines, fd, log, generation).detach();
    }
}

std::vector<std::string> dev_server_log(DevLog& log)
{
    return log.snapshot();
}

std::expected<std::uint32_t, std::string> start_dev_server(DevServer& server, std::shared_ptr<DevLog> const& log,
    std::string const& root, std::string const& package_manager)
{
    // Starts and stops wait for each other; the exit path takes only `server.mutex`, which is never held
    // while a child is probed or stopped here, so quitting never waits for this.
    std::scoped_lock order(server.lifecycle);
    auto resolved = vault::resolve_in_project(root);
    std::optional<std::string> folder;
    if (resolved)
        folder = text::lossy_utf8(resolved->native());

    std::optional<DevChild> old;
    std::uint64_t generation = 0;
    {
        std::scoped_lock lock(server.mutex);
        // Only a server for the same resolved folder text that has not ended is reused. If the
        // folder did not resolve, this never matches and the old server is taken out below.
        if (server.child && folder && server.child->root == *folder && !server.child->child.try_wait())
            return static_cast<std::uint32_t>(server.child->child.pid());
        old = std::exchange(server.child, std::nullopt);
        std::scoped_lock output(log->mutex);
        log->lines.clear();
        log->last_output.reset();
        log->port_found = false;
        log->open_streams = 0;
        // Raised while the old server may still be printing, so whatever its readers deliver from
        // here on is dropped by push_line.
        generation = ++log->generation;
    }
    // Done after both locks are released, since stopping can take over a second. The checks below
    // come later, so a start that they refuse has still stopped the previous server.
    if (old)
        stop_dev_server_child(std::move(*old));

    if (!resolved)
        return std::unexpected(resolved.error());
    if (!is_supported_package_manager(package_manager))
        return std::unexpected("unsupported package manager");
    if (auto available = package_manager_available(package_manager); !available)
        return std::unexpected(available.error());
    if (!dependencies_installed(*resolved))
        return std::unexpected(dependencies_missing_text(package_manager, *folder));

    // The own process group makes the child's pid the group id as well, so a signal to the group
    // also reaches the processes that the script starts in it.
    platform::ChildRequest request {
        .program = package_manager,
        .arguments = { "run", dev_script(read_scripts(*resolved)) },
        .working_dir = *resolved,
        .group = platform::ProcessGroup::Own,
    };
    apply_package_manager_env(request, true);
    auto child = platform::start_child(request);
    if (!child)
        return std::unexpected(start_error_text(package_manager, child.error()));

    auto pid = child->pid();
    read_dev_output(child->take_stdout(), child->take_stderr(), log, generation);
    // Published before waiting for `server.mutex`, so the exit hook can already end the group
    // while the child is not yet stored.
    DEV_PGID.store(pid);
    std::scoped_lock lock(server.mutex);
    server.child = DevChild {
        .root = *folder,
        .child = std::move(*child),
        .last_activity = std::chrono::steady_clock::now(),
    };
    return static_cast<std::uint32_t>(pid);
}

}
