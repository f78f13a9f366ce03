#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The plain words publish and pull explain themselves in: why a fetch failed, which files are in the way,
// how many commits, which files, and the commands a user can paste into a terminal.
namespace velk::site {

struct FetchFailure {
    // "access", "auth", "not-found", "offline" or "failed".
    std::string outcome;
    std::string message;
};

// Sorts git's text of a failed fetch from `remote` into what went wrong, in a sentence naming the remote.
FetchFailure classify_fetch_error(std::string_view output, std::string_view remote);

// The paths git lists under "untracked working tree files would be overwritten".
std::vector<std::string> untracked_overwritten_files(std::string_view output);

std::string untracked_clash_message(std::vector<std::string> const& paths);

// "Some files", "a.md", "a.md and b.md", "a.md, b.md and 2 more".
std::string file_list_phrase(std::vector<std::string> const& paths);

// "1 commit", "3 commits".
std::string commit_count_phrase(std::int64_t count);

// One word as a POSIX shell reads it back unchanged: bare when it holds only characters no shell treats
// specially, else in single quotes. Branch names may hold "$", ";", "&" or quotes.
std::string shell_word(std::string_view word);

// "Content update YYYY-MM-DD HH:MM" for the moment in UTC.
std::string default_commit_message(std::chrono::system_clock::time_point now);

}
