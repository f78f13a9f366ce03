/*
 * Checks the layer that starts git and turns its output into text, logs and errors. A failed
 * command is an error from git_step, while git_logged returns it as a result with `success` false
 * and run_git has an error when git could not be started. The last test goes through a whole
 * git_pull to show that no password program runs on the way.
 */
#include "site/git_pull.hpp"
#include "site/git_runner.hpp"
#include "site/git_support.hpp"

namespace velk::site {
namespace {

using GitRunner = test::GitRepos;

TEST(ProcessOutputText, JoinsTheTwoStreamsTrimmedAtTheirEnds)
{
    struct Row {
        char const* out;
        char const* err;
        char const* text;
    };
    // Trailing white space goes from each stream but leading spaces stay, and a line feed joins
    // the two only when both have text. The byte \xff is not valid UTF-8 and becomes the
    // replacement character, EF BF BD.
    for (auto row : std::vector<Row> {
             { "On branch main\n\n", "", "On branch main" },
             { "", "  fatal: x \n", "  fatal: x" },
             { "a\n", "b\n", "a\nb" },
             { "", "", "" },
             { "bad \xff\n", "", "bad \xEF\xBF\xBD" },
         }) {
        GitOutput output { .standard_output = row.out, .standard_error = row.err };
        EXPECT_EQ(process_output_text(output), row.text) << row.out << "|" << row.err;
    }
}

TEST_F(GitRunner, StepsLogWhatGitPrintedAndFailWithIt)
{
    auto site = temp / "site";
    std::filesystem::create_directories(site);
    test::sh(site, "git init -q");
    std::string log;
    // A step that prints nothing adds nothing to the log, not even its label.
    ASSERT_TRUE(git_step(log, site, "config", { "config", "user.name", "Site" }));
    EXPECT_EQ(log, "");

    auto failed = git_step(log, site, "pull", { "pull" });
    ASSERT_FALSE(failed);
    ASSERT_TRUE(failed.error().starts_with("pull failed:\n")) << failed.error();
    // Git's own wording is cut out and compared with the log, so the test does not depend on the
    // git version or language.
    auto text = failed.error().substr(std::string("pull failed:\n").size());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(log, "[pull] " + text + "\n");

    PullGit context { site, {} };
    auto fetched = git_logged(context, { "fetch", "origin" });
    // The repository has no remote called origin, so git runs and fails: the result has a value,
    // and `success` carries the failure.
    ASSERT_TRUE(fetched);
    EXPECT_FALSE(fetched->success);
    EXPECT_TRUE(context.log.starts_with("$ git fetch origin\n")) << context.log;

    EXPECT_EQ(run_git(temp / "missing", { "status" }).error(), "failed to run git: No such file or directory (os error 2)");
}

TEST_F(GitRunner, NoPasswordPromptOrAskpassProgramRuns)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    test::PasswordServer server;
    test::sh(site, "git remote set-url origin http://127.0.0.1:" + std::to_string(server.port()) + "/site.git");
    // Every way git or ssh could find a password program points at one that leaves a mark.
    auto askpass = temp / "askpass.sh";
    auto mark = temp / "asked";
    // Running the script creates the mark file, even if git then ignores the password it prints.
    test::write_text(askpass, "#!/bin/sh\ntouch '" + mark.string() + "'\necho secret\n");
    std::filesystem::permissions(askpass, std::filesystem::perms::owner_all);
    test::ScopedEnv git_askpass { "GIT_ASKPASS", askpass.c_str() };
    test::ScopedEnv ssh_askpass { "SSH_ASKPASS", askpass.c_str() };
    // By default ssh turns to an askpass program only when a display is set.
    test::ScopedEnv display { "DISPLAY", ":0" };
    test::sh(site, "git config core.askPass '" + askpass.string() + "'");

    auto report = git_pull(site.string());
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ(report->outcome, "auth") << report->log;
    EXPECT_EQ(report->message,
        "Git could not sign in to origin. Velk pulls with your own git credentials, so check that `git fetch` works in "
        "a terminal in this folder, then try again.");
    EXPECT_FALSE(std::filesystem::exists(mark));
}

}
}
