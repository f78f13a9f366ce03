/*
 * Pins down the text helpers behind the git messages: sorting fetch output into outcomes, finding
 * paths in a refusal to overwrite, wording lists and counts, quoting for a shell and dating a
 * default commit message. The tests pass in fixed text or times and compare exact results, so they
 * need no repository or network. They share no state and can run in any order.
 */
#include "site/git_messages.hpp"

#include <gtest/gtest.h>

namespace velk::site {
namespace {

// The order of the checks shows in the row with both a 403 and an unresolved host: it must come
// out as `access`, not `offline`. The words `unable to access` alone do not decide it, since the
// refused connection is `offline`. Text that fits no group, the empty one included, falls through
// to `failed`.
TEST(FetchError, SortsGitsWordsInOrder)
{
    struct Row {
        char const* output;
        char const* outcome;
    };
    for (auto row : std::vector<Row> {
             { "fatal: Authentication failed for 'https://example.com/x.git'", "auth" },
             { "fatal: could not read Username for 'https://github.com': terminal prompts disabled", "auth" },
             { "git@github.com: Permission denied (publickey).", "auth" },
             { "remote: Permission to x/y.git denied to user.", "access" },
             { "remote: Write access to repository not granted.", "access" },
             { "ERROR: Repository not found.", "not-found" },
             { "fatal: 'origin' does not appear to be a git repository", "not-found" },
             { "ssh: Could not resolve hostname example.invalid: Name or service not known", "offline" },
             { "fatal: unable to access 'https://x/': Failed to connect to x port 443: Connection refused", "offline" },
             { "The requested URL returned error: 403\nCould not resolve host: x", "access" },
             { "fatal: couldn't find remote ref main", "failed" },
             { "", "failed" },
         })
        EXPECT_EQ(classify_fetch_error(row.output, "origin").outcome, row.outcome) << row.output;
    EXPECT_EQ(classify_fetch_error("fatal: couldn't find remote ref main", "origin").message,
        "Git could not fetch from origin.");
    // The name in the message comes from the second argument, not from the host in git's output.
    EXPECT_EQ(classify_fetch_error("Could not resolve host: github.com", "backup").message,
        "Could not reach backup. Check your internet connection and try again.");
}

TEST(UntrackedOverwritten, ListsThePathsUnderGitsHeader)
{
    // Paths count only while a header's list is open. `Please move` closes the first list, so the
    // indented `not/a/path.md` is passed over; the second header opens a new one, where four
    // spaces serve as well as a tab. The line holding just a tab closes that, so `after-blank.md`
    // is left out.
    auto const output = "error: The following untracked working tree files would be overwritten by merge:\n"
                        "\tsrc/content/new.md\n"
                        "\tpublic/og.png\n"
                        "Please move or remove them before you merge.\n"
                        "Aborting\n"
                        "    not/a/path.md\n"
                        "error: The following untracked working tree files would be overwritten by checkout:\n"
                        "    second.md\n"
                        "\t\n"
                        "\tafter-blank.md\n";
    EXPECT_EQ(untracked_overwritten_files(output),
        (std::vector<std::string> { "src/content/new.md", "public/og.png", "second.md" }));
    EXPECT_TRUE(untracked_overwritten_files("\tsrc/a.md\n").empty());
    EXPECT_EQ(untracked_clash_message({ "src/content/new.md" }),
        "The remote adds src/content/new.md, and this computer already has a file there that git is not tracking. "
        "Nothing was pulled. Move or rename that file, then pull again.");
}

TEST(Phrases, FilesAndCommits)
{
    // At most two names are shown and the rest are counted: four files give two names and 4 - 2 =
    // 2 more.
    EXPECT_EQ(file_list_phrase({}), "Some files");
    EXPECT_EQ(file_list_phrase({ "a.md" }), "a.md");
    EXPECT_EQ(file_list_phrase({ "a.md", "b.md" }), "a.md and b.md");
    EXPECT_EQ(file_list_phrase({ "a.md", "b.md", "c.md" }), "a.md, b.md and 1 more");
    EXPECT_EQ(file_list_phrase({ "a.md", "b.md", "c.md", "d.md" }), "a.md, b.md and 2 more");
    EXPECT_EQ(commit_count_phrase(1), "1 commit");
    EXPECT_EQ(commit_count_phrase(3), "3 commits");
    EXPECT_EQ(commit_count_phrase(0), "0 commits");
}

// A single quote cannot stand inside single quotes, so `it's` closes the quotes, adds an escaped
// quote and opens them again. The empty word needs its quotes too, or the shell would drop the
// argument.
TEST(ShellWord, QuotesOnlyWhatAShellWouldRead)
{
    struct Row {
        char const* word;
        char const* shown;
    };
    for (auto row : std::vector<Row> {
             { "notes", "notes" },
             { "origin/feature/a-b_c.1", "origin/feature/a-b_c.1" },
             { "--set-upstream-to=origin/x", "--set-upstream-to=origin/x" },
             { "fix$HOME", "'fix$HOME'" },
             { "a;rm", "'a;rm'" },
             { "it's", "'it'\\''s'" },
             { "/home/me/My Site", "'/home/me/My Site'" },
             { "~x", "'~x'" },
             { "", "''" },
         })
        EXPECT_EQ(shell_word(row.word), row.shown) << row.word;
}

TEST(DefaultCommitMessage, UtcMinutesZeroPadded)
{
    using namespace std::chrono;
    auto at = [](int y, unsigned m, unsigned d, int h, int min, int s) {
        return system_clock::time_point(sys_days(year { y } / month { m } / day { d }) + hours(h) + minutes(min) + seconds(s));
    };
    // Seconds are cut off, not rounded: 23:05:59 stays 23:05.
    EXPECT_EQ(default_commit_message(at(2026, 1, 9, 23, 5, 59)), "Content update 2026-01-09 23:05");
    EXPECT_EQ(default_commit_message(at(2026, 3, 5, 9, 7, 0)), "Content update 2026-03-05 09:07");
    // Five hours before the epoch would be 1969-12-31 19:00; a time before 1970 is raised to the
    // epoch instead.
    EXPECT_EQ(default_commit_message(system_clock::time_point(-hours(5))), "Content update 1970-01-01 00:00");
}

}
}
