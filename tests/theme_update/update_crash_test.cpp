/*
 * Kills a theme update part-way and checks that later processes can find it and undo it. Each step
 * runs velk-cmd as a process of its own, so nothing but what is on disk links the crashed run to
 * the ones after it. A test records the site's files, folders, git status and head, lets an update
 * die, then hands those records to expect_undo_gives_back, which asks for the pending update and
 * undoes it with the answer.
 */
#include "fake_package_manager.hpp"
#include "theme_update/update_journal.hpp"
#include "update_site.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <thread>

using nlohmann::json;
using velk::test::read_text;
using velk::test::sh;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

auto const tools_on_path = velk::test::fake_package_managers();

struct CmdRun {
    std::string output;
    bool success { false };
};

// An applying process stopped dead part-way (a crash, a power cut, a kill) leaves the site half updated;
// a later process finds the update pending and undoing it gives back the site exactly as it was.
class ThemeUpdateCrash : public velk::test::UpdateSite {
protected:
    // velk-cmd run in the site with `env` before it (variable assignments), the site granted and opened
    // first; its output and whether it ended well.
    CmdRun velk_cmd(std::string const& env, std::vector<std::pair<std::string, json>> const& calls, bool background = false) const
    {
        // Paths and JSON go to the shell between single quotes, so no argument may contain one.
        std::string line = "env -u SHELL " + env + " '" VELK_CMD "' --grant '" + site.string() + "' list_vault '"
            + json { { "path", site.string() } }.dump() + "'";
        for (auto const& [name, args] : calls)
            line += " " + name + " '" + args.dump() + "'";
        // The output goes to a file because a background process holding the pipe would keep the
        // read loop below waiting until it ended. What comes back is just the pid from `echo $!`,
        // and `success` then speaks for the launching shell only.
        if (background)
            line = "(" + line + " > '" + (temp / "cmd.out").string() + "' 2>&1 & echo $!)";
        std::string full = "cd '" + site.string() + "' && " + line + " 2>&1";
        CmdRun run;
        FILE* pipe = ::popen(full.c_str(), "r");
        std::array<char, 4096> buffer;
        while (auto got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            run.output.append(buffer.data(), got);
        // pclose gives the wait status, which is 0 only for a normal exit with code 0; a killed
        // process counts as failed.
        run.success = ::pclose(pipe) == 0;
        return run;
    }

    // The last line velk-cmd printed, as JSON.
    static json last_result(CmdRun const& run)
    {
        auto text = run.output;
        while (!text.empty() && text.back() == '\n')
            text.pop_back();
        // With a single line rfind finds nothing, and npos + 1 wraps to 0, so the whole text is
        // parsed.
        return json::parse(text.substr(text.rfind('\n') + 1));
    }

    json root() const { return { { "root", site.string() } }; }

    // `theme_pending` answers the update; `theme_undo` with its answer puts the site back as it was.
    void expect_undo_gives_back(std::string const& status_before, velk::theme_update::FileMap const& tree_before,
        std::set<std::string> const& folders_before, std::string const& head_before)
    {
        auto pending = velk_cmd("", { { "theme_pending", root() } });
        ASSERT_TRUE(pending.success) << pending.output;
        auto const applied = last_result(pending);
        ASSERT_TRUE(applied.is_object()) << pending.output;
        EXPECT_EQ(applied["before"], head_before);
        EXPECT_EQ(applied["theme"], "demo");

        // While an update is pending, a new one must be refused, or it would start from a
        // half-updated site.
        auto again = velk_cmd("", { { "theme_prepare", root() } });
        EXPECT_FALSE(again.success);
        EXPECT_NE(again.output.find(velk::theme_update::unfinished_update_error), std::string::npos) << again.output;

        // The undo works from the lists the pending answer gave, as a caller that never saw the
        // apply would have to.
        auto undo = velk_cmd("", { { "theme_undo",
            { { "root", site.string() }, { "before", applied["before"] }, { "touched", applied["touched"] },
                { "added", applied["added"] }, { "committed", false }, { "message", "Undo the demo 1.1.0 update" } } } });
        ASSERT_TRUE(undo.success) << undo.output;
        EXPECT_EQ(velk::test::read_tree(site), tree_before);
        // Compared apart from the files, because git status does not show an empty folder left
        // behind.
        EXPECT_EQ(velk::test::read_folders(site), folders_before);
        EXPECT_EQ(status(), status_before);
        EXPECT_EQ(head(), head_before);
        // null means nothing is pending any more, so the undo also cleared the record of the
        // update.
        EXPECT_EQ(last_result(velk_cmd("", { { "theme_pending", root() } })), nullptr);
    }
};

}

TEST_F(ThemeUpdateCrash, KilledAfterEachChangeInTurn)
{
    make_demo_site();
    auto const status_before = status();
    auto const tree_before = velk::test::read_tree(site);
    auto const folders_before = velk::test::read_folders(site);
    auto const head_before = head();
    // Five files written, one deleted.
    for (int stop = 1; stop <= 6; ++stop) {
        SCOPED_TRACE("stopped after change " + std::to_string(stop));
        // The five written are package.json, public/fresh/x.txt, Header.astro, Base.astro and the
        // new page; the deleted one is src/old.txt. Stops 1 to 6 thus cover a crash after each of
        // them.
        auto crashed = velk_cmd("VELK_TEST_STOP_APPLY_AFTER=" + std::to_string(stop),
            { { "theme_prepare", root() }, { "theme_apply", root() } });
        ASSERT_FALSE(crashed.success) << crashed.output;
        // The site must really have changed, or the undo would pass with nothing to do.
        ASSERT_NE(velk::test::read_tree(site), tree_before);
        // Puts the site back to its start, which the next round relies on.
        expect_undo_gives_back(status_before, tree_before, folders_before, head_before);
    }
}

TEST_F(ThemeUpdateCrash, KilledWhileInstalling)
{
    make_demo_site();
    write_text(site / "pnpm-lock.yaml", "lockfileVersion: 9\n");
    auto const marker = temp / "installing";
    // The lock file is changed before the marker is written, so a marker with text in it means the
    // change is already on disk.
    write_text(site / "fake-pm.sh", "echo changed >> pnpm-lock.yaml\necho $$ > \"$VELK_TEST_PM_MARKER\"\nsleep 30\n");
    sh(repo, "git add -A && git commit -qm lock");
    auto const status_before = status();
    auto const tree_before = velk::test::read_tree(site);
    auto const folders_before = velk::test::read_folders(site);
    auto const head_before = head();

    auto started = velk_cmd("VELK_TEST_PM_MARKER='" + marker.string() + "'",
        { { "theme_prepare", root() }, { "theme_apply", root() },
            { "theme_run", { { "root", site.string() }, { "packageManager", "pnpm" }, { "step", "install" } } } },
        true);
    auto const cmd_pid = std::stoi(started.output);
    // Waits up to 30 seconds (1500 times 20 ms) for the install to be under way.
    for (int i = 0; i < 1500 && read_text(marker).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The script's own pid serves as its process group. The group is killed separately, since
    // killing velk-cmd does not end the install it started.
    auto const pm_group = std::stoi(read_text(marker));
    ::kill(cmd_pid, SIGKILL);
    ::killpg(pm_group, SIGKILL);
    EXPECT_FALSE(velk::test::still_running(cmd_pid));
    EXPECT_EQ(read_text(site / "pnpm-lock.yaml"), "lockfileVersion: 9\nchanged\n");
    fs::remove(site / "pm-call.txt");

    expect_undo_gives_back(status_before, tree_before, folders_before, head_before);
}
