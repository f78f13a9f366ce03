/*
 * Makes a fresh site for each git setting that can name a command, has that command create a mark
 * file, then calls `git_status` and `git_remote_status` and checks that the mark never appears. A
 * row of the table only sets up its own setting, while the loop rebuilds the remote, makes the
 * site and does the checking. Both calls must also succeed, because a call that gave up early
 * would leave no mark and prove nothing about the setting.
 */
#include "site/git_remote_status.hpp"
#include "site/git_status.hpp"
#include "site/git_support.hpp"

#include <functional>

// A site folder received from someone else may carry a git configuration that names programs. The calls
// Velk makes on its own (status, remote status with its fetch) run none of them.
namespace velk::site {
namespace {

using HostileConfig = test::GitRepos;

// The command arrives as plain text to splice into git's configuration, so a row adds what its
// setting needs after it, such as `; cat` for a filter.
struct Row {
    char const* name;
    // Sets the site up, given the site folder and a shell command that leaves the mark.
    std::function<void(std::filesystem::path const& site, std::string const& touch)> arrange;
};

TEST_F(HostileConfig, AutomaticCallsRunNothingTheRepositoryNames)
{
    // Must outlive the loop, since the credential row points its remote at this port.
    test::PasswordServer password_server;
    auto const password_url = "http://127.0.0.1:" + std::to_string(password_server.port()) + "/site.git";
    std::vector<Row> const rows {
        { "core.fsmonitor",
            [](auto const& site, auto const& touch) { test::sh(site, "git config core.fsmonitor '" + touch + "; false'"); } },
        { "core.sshCommand with an ssh remote",
            [](auto const& site, auto const& touch) {
                // The configured command takes the place of ssh itself, so the mark would appear
                // before any connection to port 1 was tried.
                test::sh(site, "git remote set-url origin ssh://git@127.0.0.1:1/site.git && git config core.sshCommand '"
                        + touch + "; false'");
            } },
        { "core.hooksPath",
            [](auto const& site, auto const& touch) {
                // Git runs this hook when a ref is updated, which the fetch does for the commit
                // pushed from the other computer.
                test::write_script(site / "hooks/reference-transaction", touch);
                test::sh(site, "git config core.hooksPath hooks");
            } },
        { "the repository's own hooks folder",
            [](auto const& site, auto const& touch) { test::write_script(site / ".git/hooks/reference-transaction", touch); } },
        { "filter.*.clean",
            [](auto const& site, auto const& touch) {
                test::write_text(site / ".gitattributes", "*.md filter=mark\n");
                // The old timestamp no longer matches the index, so a status has to read a.md
                // again, and that is when a clean filter runs.
                test::sh(site, "git config filter.mark.clean '" + touch + "; cat' && touch -d 2001-01-01 a.md");
            } },
        { "protocol.ext.allow with an ext:: remote",
            [](auto const& site, auto const& touch) {
                // The ext transport splits its command at spaces and reads `% ` as a literal one,
                // so `touch /x` becomes `touch% /x` and reaches `sh -c` as one argument. Stepping
                // by 2 passes the inserted pair; a step of 1 would find the same space forever.
                auto quoted = touch;
                for (std::size_t at = 0; (at = quoted.find(' ', at)) != std::string::npos; at += 2)
                    quoted.replace(at, 1, "% ");
                test::sh(site, "git config protocol.ext.allow always && git remote set-url origin 'ext::sh -c "
                        + quoted + "'");
            } },
        { "credential.helper with a remote that asks for a password",
            [&](auto const& site, auto const& touch) {
                // The leading `!` makes git run the helper as a shell command.
                test::sh(site, "git remote set-url origin " + password_url + " && git config credential.helper '!" + touch
                        + "; false'");
            } },
        { "include.path",
            [](auto const& site, auto const& touch) {
                // The inner quotes keep the `;` from starting a comment in the configuration file.
                test::write_text(site / ".git/extra.cfg", "[core]\n\tfsmonitor = \"" + touch + "; false\"\n");
                test::sh(site, "git config include.path extra.cfg");
            } },
        { "includeIf.*.path",
            [](auto const& site, auto const& touch) {
                test::write_text(site / ".git/extra.cfg", "[filter \"mark\"]\n\tclean = \"" + touch + "; cat\"\n");
                test::write_text(site / ".gitattributes", "*.md filter=mark\n");
                // The condition `gitdir:/` matches a repository anywhere below the root, so the
                // include applies to this site.
                test::sh(site, "git config includeIf.gitdir:/.path extra.cfg && touch -d 2001-01-01 a.md");
            } },
        { "remote.*.uploadpack",
            [](auto const& site, auto const& touch) {
                test::sh(site, "git config remote.origin.uploadpack '" + touch + "; git-upload-pack'");
            } },
        { "core.gitProxy with a git:// remote",
            [](auto const& site, auto const& touch) {
                test::write_script(site / ".git/proxy", touch);
                test::sh(site, "git remote set-url origin git://127.0.0.1:1/site.git && git config core.gitProxy '"
                        + (site / ".git/proxy").string() + "'");
            } },
        { "core.alternateRefsCommand",
            [](auto const& site, auto const& touch) {
                // The command is only of use to git when the repository borrows objects from
                // another one, so an empty alternate is linked first.
                test::sh(site.parent_path(), "rm -rf alternate.git && git init -q --bare alternate.git");
                test::write_text(site / ".git/objects/info/alternates", (site.parent_path() / "alternate.git/objects").string() + "\n");
                test::sh(site, "git config core.alternateRefsCommand '" + touch + "; true'");
            } },
    };
    int index = 0;
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(remote);
        std::filesystem::remove_all(temp / "other");
        test::sh(temp.path(), "git init -q --bare -b main remote.git");
        auto site = temp / ("site" + std::to_string(index++));
        make_repo(site, { { "a.md", "a\n" }, { "src/content/b.md", "b\n" } });
        open_project(site);
        // Something to fetch, so that fetching updates a ref.
        push_from_other("c.md", "c\n");
        auto mark = temp / "ran";
        std::filesystem::remove(mark);
        // Comes after the push and the removal of the old mark, so neither the setup nor an
        // earlier row can account for a mark found below.
        row.arrange(site, "touch " + mark.string());

        auto status = git_status(site.string(), (site / "src/content").string());
        EXPECT_TRUE(status) << status.error();
        // Rows with an unreachable remote must get a value here too: a failed fetch is not an
        // error of the call.
        auto remote_status = git_remote_status(site.string(), true);
        EXPECT_TRUE(remote_status) << remote_status.error();
        EXPECT_FALSE(std::filesystem::exists(mark));
    }
}

}
}
