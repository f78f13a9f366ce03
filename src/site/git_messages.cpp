/*
 * Turns git's raw output and plain values into the sentences, phrases and shell words shown to the
 * user. Each function works from its arguments alone, runs no git command and keeps no state
 * between calls. The text of a failed fetch is tested against groups of known phrases in a fixed
 * order, while git's overwrite warning is scanned line by line for paths. A list of paths becomes
 * part of a sentence through file_list_phrase.
 */
#include "site/git_messages.hpp"

#include "text/utf8_text.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

namespace velk::site {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> phrases)
{
    return std::ranges::any_of(phrases,
        [&](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

// Replaces only the first "{}", so a value that itself holds braces goes in as it is and is not
// expanded again.
std::string fill(std::string_view pattern, std::string_view value)
{
    std::string out(pattern);
    auto at = out.find("{}");
    return at == std::string::npos ? out : out.replace(at, 2, value);
}

// The explicit ASCII ranges do not depend on the locale, and the bytes of non-ASCII characters
// fail the test, so shell_word quotes them.
bool is_shell_safe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
}

}

FetchFailure classify_fetch_error(std::string_view output, std::string_view remote)
{
    // The phrases below are in lower case, so without this step git's capitalised words would not
    // match.
    auto const text = text::ascii_lower(output);
    auto answer = [&](std::string_view outcome, std::string_view pattern) {
        return FetchFailure { std::string(outcome), fill(pattern, remote) };
    };
    // The first group that matches wins. Output holding both "returned error: 403" and
    // "authentication failed" is answered with "access", because this test comes before the
    // sign-in group.
    if (contains_any(text, { "write access to repository not granted", "returned error: 403" })
        || (text.find("permission to") != std::string::npos && text.find("denied to") != std::string::npos))
        return answer("access",
            "Git signed in to {}, but that account does not have access to this repository. If it belongs to a "
            "different GitHub account, sign git in as that account for this folder, check that `git fetch` works in a "
            "terminal, then try again.");
    if (contains_any(text, { "authentication failed", "could not read username", "could not read password",
            "terminal prompts disabled", "permission denied (publickey", "invalid username or password",
            "invalid credentials", "returned error: 401", "access denied", "logon failed",
            "host key verification failed" }))
        return answer("auth",
            "Git could not sign in to {}. Velk pulls with your own git credentials, so check that `git fetch` works in "
            "a terminal in this folder, then try again.");
    if (contains_any(text, { "repository not found", "does not appear to be a git repository", "returned error: 404" }))
        return answer("not-found", "The repository at {} was not found, or your git account cannot see it.");
    if (contains_any(text, { "could not resolve host", "could not resolve hostname", "failed to connect",
            "connection timed out", "operation timed out", "connection refused", "network is unreachable",
            "no route to host", "temporary failure in name resolution", "could not connect", "unable to connect" }))
        return answer("offline", "Could not reach {}. Check your internet connection and try again.");
    return answer("failed", "Git could not fetch from {}.");
}

std::vector<std::string> untracked_overwritten_files(std::string_view output)
{
    std::vector<std::string> paths;
    bool collecting = false;
    std::size_t start = 0;
    while (start < output.size()) {
        // On a last line without a newline, find returns npos and min turns it into the output's
        // size; start then lands one past the end and the loop stops.
        auto end = std::min(output.find('\n', start), output.size());
        auto line = output.substr(start, end - start);
        start = end + 1;
        if (line.find("untracked working tree files would be overwritten") != std::string_view::npos) {
            collecting = true;
            continue;
        }
        if (!collecting)
            continue;
        auto trimmed = text::trim_unicode_space(line);
        // The indent marks a listed path, so it is tested on the raw line before trimming hides
        // it. The first blank or unindented line ends the list, and a later warning starts
        // collecting again.
        if ((line.starts_with('\t') || line.starts_with("    ")) && !trimmed.empty())
            paths.emplace_back(trimmed);
        else
            collecting = false;
    }
    return paths;
}

std::string untracked_clash_message(std::vector<std::string> const& paths)
{
    return fill("The remote adds {}, and this computer already has a file there that git is not tracking. Nothing "
                "was pulled. Move or rename that file, then pull again.",
        file_list_phrase(paths));
}

std::string file_list_phrase(std::vector<std::string> const& paths)
{
    switch (paths.size()) {
    case 0:
        return "Some files";
    case 1:
        return paths[0];
    case 2:
        return paths[0] + " and " + paths[1];
    default:
        // Reached with three paths or more, so the unsigned subtraction cannot wrap: three paths
        // end in "and 1 more".
        return paths[0] + ", " + paths[1] + " and " + std::to_string(paths.size() - 2) + " more";
    }
}

std::string commit_count_phrase(std::int64_t count)
{
    return std::to_string(count) + (count == 1 ? " commit" : " commits");
}

std::string shell_word(std::string_view word)
{
    // all_of is true for an empty word, so the separate check sends it on to become '', which a
    // shell still reads as one argument.
    if (!word.empty() && std::ranges::all_of(word, is_shell_safe))
        return std::string(word);
    std::string out = "'";
    for (char c : word) {
        // A single quote cannot be escaped inside single quotes, so the quoting is closed, an
        // escaped quote added and the quoting reopened: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string default_commit_message(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    // Moments before 1970 are raised to the epoch, so the date below is never negative.
    auto seconds = std::max(floor<std::chrono::seconds>(now.time_since_epoch()), std::chrono::seconds::zero());
    sys_seconds moment { seconds };
    auto day = floor<days>(moment);
    year_month_day date { day };
    // What is left after whole days is the time of day: 90061 seconds is one day and 3661 seconds,
    // which gives "1970-01-02 01:01".
    hh_mm_ss time { moment - day };
    std::array<char, 64> buffer {};
    std::snprintf(buffer.data(), buffer.size(), "Content update %04d-%02u-%02u %02ld:%02ld", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), static_cast<long>(time.hours().count()),
        static_cast<long>(time.minutes().count()));
    return buffer.data();
}

}
