/*
 * Checks that publish and pull refuse to start while a repository's own settings name programs the
 * user has not allowed, and that an allowed publish does run them. The fixture's hook and filter
 * leave mark files, so a look at the disk tells whether either ran. An answer given through
 * `git_answer_programs` is kept in the preferences under the repository's canonical `.git` path
 * and read back by `git_repo_programs`. It counts only as long as the settings name the same
 * commands.
 */
#include "shell/prefs.hpp"
#include "site/git_program_consent.hpp"
#include "site/git_publish.hpp"
#include "site/git_pull.hpp"
#include "site/git_support.hpp"

#include <nlohmann/json.hpp>

// Publish and pull ask once before git runs the programs a repository's own configuration names.
namespace velk::site {
namespace {

class ProgramConsent : public test::GitRepos {
protected:
    // A site whose own configuration runs a pre-commit hook from its "hooks" folder and a clean filter on its
    // notes, each leaving a mark; it has an edit to publish and a commit to pull.
    std::filesystem::path hostile_site()
    {
        auto site = temp / "site";
        make_repo(site, { { "a.md", "a\n" } });
        open_project(site);
        // The hook and filter are added after `make_repo` has committed, so the setup leaves no
        // mark. They are set in this repository's local configuration, which git does not share
        // with other clones.
        test::write_script(site / "hooks/pre-commit", "touch '" + hook_mark.string() + "'");
        test::write_text(site / ".gitattributes", "*.md filter=mark\n");
        // `cat` passes the note through unchanged, so the filter shows only by its mark.
        test::sh(site, "git config core.hooksPath hooks && git config filter.mark.clean 'touch " + filter_mark.string()
                + "; cat'");
        test::write_text(site / "a.md", "edited\n");
        push_from_other("b.md", "b\n");
        return site;
    }

    bool ran_anything() const { return std::filesystem::exists(hook_mark) || std::filesystem::exists(filter_mark); }

    // The marks lie beside the site, not in it, so they never show up as files to publish.
    std::filesystem::path hook_mark = temp / "hook-ran";
    std::filesystem::path filter_mark = temp / "filter-ran";
};

TEST_F(ProgramConsent, TheQuestionNamesEachSettingAndItsCommand)
{
    auto site = hostile_site();
    auto question = git_repo_programs(site.string());
    ASSERT_TRUE(question) << question.error();
    EXPECT_EQ(question->repository, std::filesystem::canonical(site / ".git").string());
    // No value means not answered yet, which is different from a stored no.
    EXPECT_EQ(question->answer, std::nullopt);
    // A hooks folder is named as a folder, a filter by its full command; the two are joined with a
    // semicolon in one sentence.
    EXPECT_EQ(question->question,
        "This site's repository has git settings of its own that run programs: `core.hooksPath` runs the hooks in "
        "`hooks`; `filter.mark.clean` runs `touch "
            + filter_mark.string()
            + "; cat`. Velk lets git run them when it publishes or pulls only if you allow it, and remembers your "
              "answer for this repository.");
    EXPECT_FALSE(ran_anything());

    // A repository with nothing of the kind, its own hooks folder included, has nothing to ask.
    test::sh(site, "git config --unset core.hooksPath && git config --unset filter.mark.clean");
    auto plain = git_repo_programs(site.string());
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->programs.empty());
    EXPECT_EQ(plain->question, "");
}

TEST_F(ProgramConsent, PublishAndPullRunNothingUntilAllowed)
{
    auto site = hostile_site();
    auto const head = test::sh_line(site, "git rev-parse HEAD");
    auto const remote_head = test::sh_line(remote, "git rev-parse main");
    // Run after the refusals, it compares both heads with those taken at the start, so a commit or
    // a push would show. The `hooks` folder and `.gitattributes` are untracked, so the status
    // hides untracked files and expects just the edit to a.md.
    auto nothing_happened = [&] {
        EXPECT_FALSE(ran_anything());
        EXPECT_EQ(test::sh_line(site, "git rev-parse HEAD"), head);
        EXPECT_EQ(test::sh_line(remote, "git rev-parse main"), remote_head);
        // The test's own look must not run the filter either.
        EXPECT_EQ(test::sh(site, "git -c filter.mark.clean= status --porcelain --untracked-files=no"), " M a.md\n");
    };

    // With no answer stored the publish is refused just as after a no; only the end of the message
    // differs, pointing to the dialog here and to removing the settings below.
    auto unanswered = git_sync(site.string(), "Edit", std::nullopt);
    ASSERT_FALSE(unanswered);
    EXPECT_TRUE(unanswered.error().starts_with("Nothing was published. This repository's own git settings run "
                                               "programs (`core.hooksPath` runs the hooks in `hooks`; "))
        << unanswered.error();
    EXPECT_TRUE(unanswered.error().ends_with("and Velk lets git run them only once you allow it in the Publish dialog."));
    nothing_happened();

    ASSERT_TRUE(git_answer_programs(site.string(), false));
    auto declined = git_sync(site.string(), "Edit", std::nullopt);
    ASSERT_FALSE(declined);
    EXPECT_TRUE(declined.error().ends_with("and you chose not to let Velk run them. Remove those settings (`git config "
                                           "--local --list` shows them), then try again."))
        << declined.error();
    auto pulled = git_pull(site.string());
    ASSERT_TRUE(pulled);
    // The pull reports the refusal as an outcome, where the publish returns an error.
    EXPECT_EQ(pulled->outcome, "programs");
    EXPECT_TRUE(pulled->message.starts_with("Nothing was pulled. This repository's own git settings run programs"));
    nothing_happened();

    // A new answer replaces the stored no without any step in between.
    auto allowed = git_answer_programs(site.string(), true);
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->answer, true);
    auto published = git_sync(site.string(), "Edit", std::nullopt);
    ASSERT_TRUE(published) << published.error();
    // Both marks appear now, which shows that the earlier checks would have noticed a run.
    EXPECT_TRUE(std::filesystem::exists(hook_mark));
    EXPECT_TRUE(std::filesystem::exists(filter_mark));
    EXPECT_EQ(test::sh_line(remote, "git log -1 --format=%s main"), "Edit");
}

TEST_F(ProgramConsent, TheAnswerIsKeptPerRepositoryForTheProgramsItWasGivenFor)
{
    auto site = hostile_site();
    ASSERT_TRUE(git_answer_programs(site.string(), true));
    auto prefs = shell::prefs_get();
    ASSERT_TRUE(prefs);
    auto const repository = std::filesystem::canonical(site / ".git").string();
    EXPECT_EQ((*prefs)["gitRepositoryPrograms"][repository]["allow"], true);
    EXPECT_EQ(git_repo_programs(site.string())->answer, true);

    // Another command in the same setting is a new question.
    test::sh(site, "git config filter.mark.clean 'rm -rf ~; cat'");
    auto changed = git_repo_programs(site.string());
    ASSERT_TRUE(changed);
    // The stored yes was for the `touch` command; with the filter's command changed it no longer
    // matches, so the question is open again.
    EXPECT_EQ(changed->answer, std::nullopt);
    auto refused = git_sync(site.string(), "Edit", std::nullopt);
    ASSERT_FALSE(refused);
    // The hook's setting is unchanged, yet it is held back too: one answer covers the whole set of
    // programs.
    EXPECT_FALSE(ran_anything());

    // Forgetting the answer asks again.
    ASSERT_TRUE(git_answer_programs(site.string(), false));
    // The no before this is given for the changed command, so there is a current answer to clear.
    ASSERT_TRUE(git_answer_programs(site.string(), std::nullopt));
    EXPECT_EQ(git_repo_programs(site.string())->answer, std::nullopt);
}

TEST_F(ProgramConsent, TheRepositorysOwnHooksRunOnPublishWithoutAQuestion)
{
    auto site = temp / "site";
    make_repo(site, { { "a.md", "a\n" } });
    open_project(site);
    // A hook in git's default folder is not named by a setting, so no answer is given before this
    // publish and it must still run.
    test::write_script(site / ".git/hooks/pre-commit", "touch '" + hook_mark.string() + "'");
    test::write_text(site / "a.md", "edited\n");

    auto published = git_sync(site.string(), "Edit", std::nullopt);
    ASSERT_TRUE(published) << published.error();
    EXPECT_TRUE(std::filesystem::exists(hook_mark));
}

}
}
