/*
 * Works out the PATH that tools are looked up with. `resolve` gathers folders in order of
 * precedence: the login shell's PATH, the inherited PATH, then common tool folders and nvm's
 * Node.js versions that exist on disk, each folder once. `tool_path` runs it on first use and
 * keeps the result for the life of the process, so later changes to the environment are not seen;
 * `warm` only brings that first use forward. A shell that fails or does not answer in time simply
 * contributes nothing.
 */
#include "site/shell_path.hpp"

#include "platform/child_process.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <fmt/format.h>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace velk::site::shell_path {

namespace {

// Guards `tool_path_value`: it is written inside the `call_once` and read only after it, so
// reading it takes no further lock.
std::once_flag computed;
std::string tool_path_value;

// Folders where Node.js tools are commonly installed; the home-relative ones count only with a HOME.
constexpr std::array<std::string_view, 4> absolute_tool_folders { "/opt/homebrew/bin", "/opt/homebrew/sbin",
    "/usr/local/bin", "/opt/local/bin" };
constexpr std::array<std::string_view, 10> home_tool_folders { ".volta/bin", ".bun/bin", "Library/pnpm",
    ".local/share/pnpm", ".local/bin", ".asdf/shims", ".local/share/mise/shims", ".nodenv/shims",
    "Library/Application Support/fnm/aliases/default/bin", ".fnm/aliases/default/bin" };

bool is_ascii_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

std::string_view trim_ascii(std::string_view text)
{
    while (!text.empty() && is_ascii_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_ascii_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// A PATH entry as its components: "/usr/bin/", "/usr//bin" and "/usr/./bin" are all "/usr/bin".
std::string component_key(std::string_view entry)
{
    // Works on the text alone, without asking the file system: ".." stays as it is, and a symbolic
    // link and its target have different keys.
    std::string key = entry.starts_with('/') ? "/" : "";
    std::size_t start = 0;
    // The comparison includes the end so that a last component is handled like the others; the
    // step past `end` then finishes the loop.
    while (start <= entry.size()) {
        auto end = std::min(entry.find('/', start), entry.size());
        auto part = entry.substr(start, end - start);
        // A "." at the very start is kept, so "./bin" and "bin" have different keys, while
        // "bin/./x" becomes "bin/x".
        bool leading_dot = part == "." && start == 0;
        if (!part.empty() && (part != "." || leading_dot)) {
            if (!key.empty() && key.back() != '/')
                key += '/';
            key += part;
        }
        start = end + 1;
    }
    return key;
}

// Builds the folder list, each folder once by its components.
class FolderList {
public:
    bool contains(std::string_view entry) const
    {
        return std::ranges::find(m_keys, component_key(entry)) != m_keys.end();
    }
    void add(std::string_view entry)
    {
        // The first spelling added is the one kept: after "/usr/bin/", adding "/usr/bin" changes
        // nothing. Empty entries, which in a PATH stand for the current folder, are dropped.
        if (entry.empty() || contains(entry))
            return;
        m_keys.push_back(component_key(entry));
        m_entries.emplace_back(entry);
    }
    std::vector<std::string> const& entries() const { return m_entries; }

private:
    std::vector<std::string> m_keys;
    std::vector<std::string> m_entries;
};

void add_path_entries(FolderList& list, std::string_view path)
{
    while (true) {
        auto colon = path.find(':');
        // Without a colon `substr` gets npos as its length and returns all that is left, so the
        // last entry is added before the return.
        list.add(path.substr(0, colon));
        if (colon == std::string_view::npos)
            return;
        path.remove_prefix(colon + 1);
    }
}

// Digits only, fitting 64 bits.
std::optional<std::uint64_t> parse_unsigned(std::string_view text)
{
    std::uint64_t value = 0;
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> split_dots(std::string_view text)
{
    std::vector<std::string_view> pieces;
    while (true) {
        // Empty pieces are kept: "20." gives "20" and "", and an empty text gives one empty piece.
        // `parse_unsigned` then refuses those, which is how malformed versions are rejected.
        auto dot = text.find('.');
        pieces.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos)
            return pieces;
        text.remove_prefix(dot + 1);
    }
}

// Among equal versions the one listed later wins.
std::optional<NodeVersion> highest(std::vector<NodeVersion> const& versions, auto&& accept)
{
    std::optional<NodeVersion> best;
    for (auto const& version : versions) {
        if (accept(version) && (!best || version >= *best))
            best = version;
    }
    return best;
}

bool existing_directory(std::filesystem::path const& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

void compute()
{
    tool_path_value = resolve();
}

// The shell to ask: $SHELL when it is an absolute path, else the user's login shell from the password
// database, else /bin/sh.
std::string login_shell()
{
    if (char const* shell = std::getenv("SHELL"); shell && shell[0] == '/')
        return shell;
    if (auto const* entry = ::getpwuid(::getuid()); entry && entry->pw_shell && entry->pw_shell[0] == '/')
        return entry->pw_shell;
    return "/bin/sh";
}

}

void warm()
{
    (void)tool_path();
}

std::string tool_path()
{
    // Callers that arrive during the first run wait for it to finish, including its wait for the
    // login shell. If it throws, the next call tries again.
    std::call_once(computed, compute);
    return tool_path_value;
}

std::optional<std::string> marker_path(std::string_view output)
{
    auto first = output.find(PATH_MARKER);
    if (first == std::string_view::npos)
        return std::nullopt;
    auto after = first + PATH_MARKER.size();
    auto second = output.find(PATH_MARKER, after);
    if (second == std::string_view::npos)
        return std::nullopt;
    // Whatever the shell's startup files print before the first marker is skipped, and the line
    // breaks that `echo` and `printenv` leave around the value are trimmed.
    auto path = trim_ascii(output.substr(after, second - after));
    if (path.empty())
        return std::nullopt;
    return std::string(path);
}

std::optional<std::string> login_shell_path(std::chrono::milliseconds limit)
{
    // An interactive login shell reads both its profile and its interactive startup files, either
    // of which may extend PATH. `printenv` gives the exported value with its colons, even in a
    // shell that treats PATH as a list, and its full path keeps the lookup independent of the PATH
    // being asked for.
    auto script = fmt::format("echo {0}; /usr/bin/printenv PATH; echo {0}", PATH_MARKER);
    // A session of its own keeps the interactive shell away from Velk's terminal and makes it a
    // group that can be killed as a whole below.
    platform::ChildRequest request {
        .program = login_shell(),
        .arguments = { "-ilc", script },
        .group = platform::ProcessGroup::OwnSession,
        .capture_stderr = false,
    };
    auto shell = platform::start_child(request);
    if (!shell)
        return std::nullopt;

    // The reader owns the pipe and reports through the promise; it may outlive this call when the shell
    // (or something it started) keeps the pipe open.
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    auto result = answer->get_future();
    std::thread([fd = shell->take_stdout(), answer] {
        std::string buffer;
        std::array<char, 4096> chunk;
        std::optional<std::string> found;
        while (true) {
            auto got = ::read(fd, chunk.data(), chunk.size());
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                found = marker_path(buffer);
                break;
            }
            buffer.append(chunk.data(), static_cast<std::size_t>(got));
            // Looked for after each chunk in everything read so far, so a marker split between two
            // reads is still found, and the answer does not wait for the end of the output, which
            // a background process holding the pipe could delay indefinitely.
            if ((found = marker_path(buffer)))
                break;
        }
        answer->set_value(std::move(found));
        ::close(fd);
    }).detach();

    std::optional<std::string> path;
    if (result.wait_for(limit) == std::future_status::ready)
        path = result.get();
    // Covers both a shell that ran out of time and one that ended without a usable PATH. One that
    // answered is left to exit by itself.
    if (!path)
        platform::signal_group(shell->pid(), SIGKILL);
    // Dropping the handle leaves the shell to a background reaper.
    return path;
}

std::vector<NvmVersion> nvm_versions(std::filesystem::path const& nvm_dir)
{
    std::vector<NvmVersion> versions;
    std::error_code error;
    // A missing nvm folder sets `error` and gives an empty list; an error on the way ends the loop
    // and keeps what was found. The order is that of the directory, not of the versions.
    for (std::filesystem::directory_iterator it(nvm_dir / "versions/node", error), end; !error && it != end; it.increment(error)) {
        auto name = it->path().filename().string();
        if (!name.starts_with('v'))
            continue;
        auto pieces = split_dots(std::string_view(name).substr(1));
        // Pieces after the third are ignored, but the first three must be plain numbers:
        // "v20.11.1" is taken and "v21.0.0-rc.1" is not, as its third piece is "0-rc".
        if (pieces.size() < 3)
            continue;
        auto major = parse_unsigned(pieces[0]);
        auto minor = parse_unsigned(pieces[1]);
        auto patch = parse_unsigned(pieces[2]);
        auto bin = it->path() / "bin";
        if (major && minor && patch && existing_directory(bin))
            versions.push_back({ { *major, *minor, *patch }, bin });
    }
    return versions;
}

std::optional<NodeVersion> nvm_alias_match(std::string_view alias, std::vector<NodeVersion> const& versions)
{
    alias = trim_ascii(alias);
    if (alias == "stable" || alias == "node")
        return highest(versions, [](auto const&) { return true; });
    while (alias.starts_with('v'))
        alias.remove_prefix(1);
    std::vector<std::uint64_t> wanted;
    for (auto piece : split_dots(alias)) {
        auto number = parse_unsigned(piece);
        if (!number)
            return std::nullopt;
        wanted.push_back(*number);
    }
    // Must come before the comparison below, which would otherwise read past the three parts of a
    // version.
    if (wanted.size() > 3)
        return std::nullopt;
    return highest(versions, [&](NodeVersion const& version) {
        std::array<std::uint64_t, 3> parts { std::get<0>(version), std::get<1>(version), std::get<2>(version) };
        return std::equal(wanted.begin(), wanted.end(), parts.begin());
    });
}

std::vector<std::filesystem::path> nvm_bins(std::filesystem::path const& home)
{
    auto nvm_dir = home / ".nvm";
    auto listed = nvm_versions(nvm_dir);
    std::vector<NodeVersion> versions;
    for (auto const& entry : listed)
        versions.push_back(entry.version);
    // Stays empty when the file cannot be opened, which then matches no version.
    std::string alias;
    if (std::ifstream file(nvm_dir / "alias/default", std::ios::binary); file)
        alias.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());

    std::vector<std::filesystem::path> bins;
    // The default version comes first so that it takes precedence over the highest one. Both may
    // be the same folder; `FolderList` drops the repeat later.
    if (auto chosen = nvm_alias_match(alias, versions)) {
        auto first = std::ranges::find_if(listed, [&](auto const& entry) { return entry.version == *chosen; });
        bins.push_back(first->bin);
    }
    if (auto top = highest(versions, [](auto const&) { return true; })) {
        auto last = std::ranges::find_if(listed.rbegin(), listed.rend(), [&](auto const& entry) { return entry.version == *top; });
        bins.push_back(last->bin);
    }
    return bins;
}

std::string resolve()
{
    std::string inherited;
    if (char const* path = std::getenv("PATH"))
        inherited = path;
    std::optional<std::filesystem::path> home;
    if (char const* value = std::getenv("HOME"))
        home = value;

    // Order matters from here on: `add` ignores a folder already listed, so a folder keeps the
    // place of its first source.
    FolderList list;
    if (auto shell = login_shell_path())
        add_path_entries(list, *shell);
    add_path_entries(list, inherited);

    std::vector<std::filesystem::path> candidates;
    for (auto folder : absolute_tool_folders)
        candidates.emplace_back(folder);
    if (home) {
        for (auto folder : home_tool_folders)
            candidates.push_back(*home / folder);
        for (auto& bin : nvm_bins(*home))
            candidates.push_back(std::move(bin));
    }
    // Only these guessed folders have to exist; entries from the two PATHs are taken over
    // unchecked.
    for (auto const& candidate : candidates) {
        if (existing_directory(candidate))
            list.add(candidate.native());
    }

    std::string joined;
    // Entries split from a PATH cannot hold a colon, so only a candidate can, for example one
    // below a HOME with ":" in its name. The whole list is then given up for the inherited PATH.
    for (auto const& entry : list.entries()) {
        // An entry holding ":" cannot be written into a PATH.
        if (entry.find(':') != std::string::npos)
            return inherited;
        if (!joined.empty())
            joined += ':';
        joined += entry;
    }
    return joined;
}

}
