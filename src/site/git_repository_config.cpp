/*
 * Reads a git configuration listing, picks out the repository's own settings that make git run a
 * program, and builds overrides that replace a number of them for background runs.
 * `parse_config_list` turns the text into entries, and both `repository_programs` and
 * `background_overrides` take those. They share `from_repository`, which separates the
 * repository's settings from the user's. Section and setting names are compared in lower case, the
 * form in which git lists them.
 */
#include "site/git_repository_config.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <set>

namespace velk::site {

namespace {

// A key split at its first and last dot: "filter.mark.clean" is ("filter", "mark", "clean").
struct KeyParts {
    std::string_view section;
    std::string_view subsection;
    std::string_view name;
    // Tells an empty subsection from none: "filter..clean" has one, "core.pager" does not.
    bool has_subsection { false };
};

// Only the outer dots count, because a subsection may contain dots: "remote.my.fork.url" gives
// "remote", "my.fork" and "url". The parts are views into `key`, which has to outlive them.
KeyParts split_key(std::string_view key)
{
    auto first = key.find('.');
    auto last = key.rfind('.');
    if (first == std::string_view::npos)
        return { key, {}, {}, false };
    if (first == last)
        return { key.substr(0, first), {}, key.substr(last + 1), false };
    return { key.substr(0, first), key.substr(first + 1, last - first - 1), key.substr(last + 1), true };
}

// `core.fsmonitor` takes either a boolean or the path of a program, so a value outside this list
// is treated as a program.
bool is_boolean_word(std::string const& value)
{
    static constexpr std::array<std::string_view, 9> words { "", "true", "false", "yes", "no", "on", "off", "1", "0" };
    auto lower = text::ascii_lower(value);
    return std::ranges::find(words, lower) != words.end();
}

// An "ext::" address makes git run the rest as a command. Text shorter than five characters is
// fine, since `substr` stops at the end.
bool starts_with_ext(std::string_view text)
{
    return text::ascii_lower(std::string(text.substr(0, 5))) == "ext::";
}

bool names_program(ConfigEntry const& entry)
{
    auto const [section, subsection, name, has_subsection] = split_key(entry.key);
    auto const& value = entry.value;
    if (section == "core" && !has_subsection) {
        if (name == "fsmonitor")
            return !is_boolean_word(value);
        return name == "hookspath" || name == "sshcommand" || name == "gitproxy" || name == "alternaterefscommand";
    }
    // Covers the general `protocol.allow` and `protocol.ext.allow`, but not, say,
    // `protocol.https.allow`. Anything except "never" can let an "ext::" address run.
    if (section == "protocol" && name == "allow" && (!has_subsection || subsection == "ext"))
        return text::ascii_lower(value) != "never";
    // Matches with or without a subsection, since helpers can be set for a single address. An
    // empty value names no program; it only clears the list of helpers.
    if (section == "credential" && name == "helper")
        return !value.empty();
    if (section == "filter" && has_subsection)
        return (name == "clean" || name == "smudge" || name == "process") && !value.empty();
    if (section == "diff")
        return (has_subsection && (name == "textconv" || name == "command")) || (!has_subsection && name == "external");
    if (section == "merge" && has_subsection)
        return name == "driver";
    if (section == "gpg")
        return name == "program" || (subsection == "ssh" && name == "defaultkeycommand");
    if (section == "remote" && has_subsection) {
        if (name == "url" || name == "pushurl")
            return starts_with_ext(value);
        return name == "uploadpack" || name == "receivepack";
    }
    // Here the subsection is the address git puts in place of the value, so that is the part to
    // test.
    if (section == "url" && has_subsection)
        return (name == "insteadof" || name == "pushinsteadof") && starts_with_ext(subsection);
    // An included file can bring in other settings, so the include itself counts, as does the
    // conditional form below.
    if (section == "include" && !has_subsection)
        return name == "path";
    if (section == "includeif")
        return name == "path";
    return false;
}

// The value the user's own configuration (not the repository's) gives `key` last.
std::optional<std::string> user_value(std::vector<ConfigEntry> const& entries, std::string const& key)
{
    std::optional<std::string> value;
    // Runs to the end on purpose: a later entry replaces an earlier one, so a global value listed
    // after a system one wins.
    for (auto const& entry : entries) {
        if (entry.key == key && !from_repository(entry))
            value = entry.value;
    }
    return value;
}

}

// Expects scope, NUL, key, newline, value, NUL, repeated: "local", "core.bare" and "false" become
// one entry. A last piece with no NUL after it is dropped.
std::vector<ConfigEntry> parse_config_list(std::string_view output)
{
    std::vector<ConfigEntry> entries;
    while (!output.empty()) {
        auto scope_end = output.find('\0');
        if (scope_end == std::string_view::npos)
            break;
        auto scope = output.substr(0, scope_end);
        output.remove_prefix(scope_end + 1);
        // `find` gives `npos` when the last pair has no closing NUL. This limit and the one two
        // lines down keep the cuts inside the text.
        auto pair_end = std::min(output.find('\0'), output.size());
        auto pair = output.substr(0, pair_end);
        output.remove_prefix(std::min(pair_end + 1, output.size()));
        // A key written without "=" has no newline and gets an empty value. Only the first newline
        // separates, so a value may span several lines.
        auto line = pair.find('\n');
        if (line == std::string_view::npos)
            entries.push_back({ std::string(scope), std::string(pair), {} });
        else
            entries.push_back({ std::string(scope), std::string(pair.substr(0, line)), std::string(pair.substr(line + 1)) });
    }
    return entries;
}

// Other scopes, such as system and global, count as the user's own.
bool from_repository(ConfigEntry const& entry)
{
    return entry.scope == "local" || entry.scope == "worktree";
}

std::vector<RepositoryProgram> repository_programs(std::vector<ConfigEntry> const& entries)
{
    std::vector<RepositoryProgram> programs;
    for (auto const& entry : entries) {
        if (from_repository(entry) && names_program(entry))
            programs.push_back({ entry.key, entry.value });
    }
    return programs;
}

ConfigOverrides background_overrides(std::vector<ConfigEntry> const& entries)
{
    ConfigOverrides overrides;
    auto& settings = overrides.settings;
    // Always: no hook (the repository's own hooks folder included) and no fsmonitor program, and no remote
    // address that runs a command, wherever the setting came from.
    settings.emplace_back("core.fsmonitor", "false");
    settings.emplace_back("core.hooksPath", "/dev/null");
    settings.emplace_back("protocol.ext.allow", "never");

    std::set<std::string> done;
    // Adds one override per key however often the repository sets it. The user's own value is
    // preferred: with "ssh -i key" in the global file, that replaces the repository's
    // `core.sshcommand`; without one, plain "ssh" does.
    auto replace = [&](std::string const& key, std::string const& neutral) {
        if (done.insert(key).second)
            settings.emplace_back(key, user_value(entries, key).value_or(neutral));
    };
    bool helpers_reset = false;
    for (auto const& entry : entries) {
        if (!from_repository(entry))
            continue;
        auto const [section, subsection, name, has_subsection] = split_key(entry.key);
        if (section == "core" && !has_subsection) {
            if (name == "sshcommand")
                replace(entry.key, "ssh");
            else if (name == "alternaterefscommand")
                replace(entry.key, "true");
            else if (name == "gitproxy" && !std::getenv("GIT_PROXY_COMMAND") && done.insert(entry.key).second)
                // The first matching proxy setting wins, so none can be set over the repository's: the
                // variable, which git reads first, switches them all off.
                overrides.environment.emplace_back("GIT_PROXY_COMMAND", "");
        } else if (section == "credential" && name == "helper" && !helpers_reset) {
            // An empty helper empties the list; the user's own helpers then come back in their order.
            helpers_reset = true;
            settings.emplace_back("credential.helper", "");
            for (auto const& own : entries) {
                if (!from_repository(own) && own.key.starts_with("credential.") && own.key.ends_with(".helper"))
                    settings.emplace_back(own.key, own.value);
            }
        } else if (section == "filter" && has_subsection && (name == "clean" || name == "smudge" || name == "process")) {
            // One setting of a filter is enough to override all three, so the repository's command
            // is not mixed with the user's. Further entries of the same filter add nothing,
            // because `done` already holds the keys.
            auto const driver = "filter." + std::string(subsection);
            for (auto part : { ".clean", ".smudge", ".process" })
                replace(driver + part, "");
            // A filter left without a command would fail a required one.
            if (!user_value(entries, driver + ".clean") && !user_value(entries, driver + ".process")
                && done.insert(driver + ".required").second)
                settings.emplace_back(driver + ".required", "false");
        } else if (section == "remote" && has_subsection && name == "uploadpack" && overrides.fetch_options.empty()) {
            // One option is enough, as it applies to whichever remote is fetched and takes
            // precedence over the configured program.
            overrides.fetch_options.push_back("--upload-pack=git-upload-pack");
        }
    }
    return overrides;
}

}
