/*
 * Exercises the vault watch from the command down to the events, with real files changed by shell
 * commands, git and Velk's own write function. The fixture opens a temporary project and binds the
 * commands. Its log collects each vault-changed event from the sink, and tests wait on that log
 * rather than on the watcher. The watch, the sink and the open project are reached without a
 * handle, so each test must leave them cleared for the next. Where silence is expected, a test
 * either sleeps past the batch time or writes a last sentinel note and looks at what else was
 * reported.
 */
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "lib/folder_grant_hook.hpp"
#include "scope_support.hpp"
#include "vault/grants.hpp"
#include "vault/project_write.hpp"
#include "vault/scope.hpp"
#include "vault/watch.hpp"
#include "vault/watch_commands.hpp"
#include "watch_support.hpp"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fmt/format.h>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace velk::vault;
using velk::test::lists;
using velk::test::paths_of;
using velk::test::shell;
using velk::test::write_text;
using nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Name, mail and first branch are given on each call, so commits work without any git settings on
// the machine and a later checkout of main finds its branch.
constexpr auto git = "git -c user.name=Velk -c user.email=velk@example.invalid -c init.defaultBranch=main";

// A granted, opened project with the watch commands bound on a dispatcher, and every event kept.
class Watcher : public ::testing::Test {
protected:
    // The order matters: the folder has to exist and be granted before it is opened as the project
    // root, and the grant hook is installed ahead of the grant.
    void SetUp() override
    {
        fs::create_directories(vault);
        install_folder_grants();
        velk::grant_picked_folder(vault.string());
        ASSERT_TRUE(open_project_root(vault));
        bind_watch_commands(dispatcher);
    }
    // Runs while the fixture's members still exist, so the watch has ended before the log detaches
    // from the sink. Unwatching succeeds without a watch too, so tests that already stopped theirs
    // pass here as well.
    void TearDown() override
    {
        EXPECT_TRUE(dispatcher.invoke_and_wait("unwatch_vault", json::object()));
        clear_scope();
    }

    // Goes through the dispatcher and blocks until the command has answered, so changes made after
    // a successful return fall under the new watch.
    velk::CommandResult watch(fs::path const& folder)
    {
        return dispatcher.invoke_and_wait("watch_vault", { { "vault", folder.string() } });
    }

    // Waits until an event lists `path` under `key` ("changed", "removed").
    bool reported(fs::path const& path, char const* key = "changed")
    {
        // The log is never emptied, so an event that arrived before this call counts too. A test
        // that asks for the same file name more than once needs a fresh folder each time.
        return log.wait_for([&](json const& event) { return lists(event[key], path); });
    }

    velk::test::AppDataHome home;
    velk::test::TempFolder temp;
    // Built from `temp`, so it must stay declared after it.
    fs::path vault = temp / "site";
    velk::AppContext app;
    velk::Dispatcher dispatcher { app, 1, 1 };
    // Declared last, so it is destroyed first and takes its callback out of the sink while the
    // other members are still alive.
    velk::test::EventLog log;
};

}

TEST_F(Watcher, GitMoveIsOneRenameAndNothingFromGit)
{
    write_text(vault / "a.md", "# A\n");
    // The repository is made and committed before the watch starts, so only the move itself can
    // cause events.
    ASSERT_TRUE(shell(vault, fmt::format("{0} init -q && {0} add a.md && {0} commit -qm a", git)));
    ASSERT_TRUE(watch(vault));
    ASSERT_TRUE(shell(vault, fmt::format("{} mv a.md b.md", git)));
    // Takes any event at all; the exact comparison below then judges whether it was the right one.
    ASSERT_TRUE(log.wait_for([](json const&) { return true; }));
    // Anything else, from .git or a late half of the rename, would follow within a batch or two.
    std::this_thread::sleep_for(2s);
    auto events = log.events();
    ASSERT_EQ(events.size(), 1u) << json(events).dump();
    EXPECT_EQ(events[0],
        json({ { "renames", { { { "from", (vault / "a.md").string() }, { "to", (vault / "b.md").string() } } } },
            { "changed", json::array() }, { "removed", json::array() }, { "bulk", false } }));
}

TEST_F(Watcher, ReportsWhatOtherProgramsDo)
{
    struct Row {
        std::string name;
        std::string command;
        std::string path;
        char const* key { "changed" };
    } const rows[] {
        { "sed -i on a note", "sed -i s/one/two/ note.md", "note.md" },
        { "a note written in place", "printf two > note.md", "note.md" },
        { "a new folder holding a note", "mkdir -p n/d && echo x > n/d/x.md", "n/d/x.md" },
        { "a folder made elsewhere and moved in", "mkdir -p ../made/d && echo x > ../made/d/x.md && mv ../made in", "in/d/x.md" },
        { "the site's own settings folder", "mkdir -p .velk && echo {} > .velk/site.json", ".velk/site.json" },
        { "a note removed", "rm note.md", "note.md", "removed" },
        { "a note moved out of the vault", "mv note.md ..", "note.md", "removed" },
        { "a note moved in from outside", "echo x > ../in.md && mv ../in.md in.md", "in.md" },
    };
    int index = 0;
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row watches a fresh folder of the project, which also replaces the previous watch.
        auto folder = vault / ("row" + std::to_string(index++)) / "notes";
        // The note exists before the watch, so its creation is not the change being looked for.
        // The extra "notes" level gives each command a parent folder inside the project but
        // outside the watch: in the first row `..` is vault/row0, and that is where rows move
        // notes to or fetch them from.
        write_text(folder / "note.md", "one\n");
        ASSERT_TRUE(watch(folder));
        ASSERT_TRUE(shell(folder, row.command));
        EXPECT_TRUE(reported(folder / row.path, row.key));
    }
}

TEST_F(Watcher, HiddenBuildAndScratchEntriesStaySilent)
{
    ASSERT_TRUE(watch(vault));
    char const* silent[] { "node_modules/pkg/index.js", ".git/HEAD", ".obsidian/workspace.json", "dist/index.html",
        "note.md~", ".note.md.swp", "~$doc.docx", "4913", "drafts/.cache/x.md" };
    for (auto const* rel : silent)
        write_text(vault / rel, "x");
    // Written last, as a mark for when the log is worth reading. It also proves that the watch is
    // working, without which the silence would mean nothing.
    write_text(vault / "sentinel.md", "x");
    ASSERT_TRUE(reported(vault / "sentinel.md"));
    for (auto const& event : log.events()) {
        for (auto const& path : paths_of(event)) {
            // "drafts" is an ordinary folder that comes into being with drafts/.cache/x.md, so its
            // own creation may be listed. The hidden folder below it may not.
            bool expected = path == (vault / "sentinel.md").string() || path == (vault / "drafts").string();
            EXPECT_TRUE(expected) << path;
        }
    }
}

TEST_F(Watcher, ACheckoutOfManyNotesIsOneBulkEvent)
{
    // Run once the notes hold "one", this commits them on main and switches to the other branch.
    // There they are committed again with "two" before going back to main, so the watched checkout
    // rewrites all 100 notes, well over the 60 entries a batch may have without being bulk.
    std::string setup = fmt::format("{0} init -q && {0} add -A && {0} commit -qm one && {0} checkout -qb other", git);
    for (int i = 0; i < 100; ++i)
        write_text(vault / fmt::format("part{}/note{}.md", i % 10, i), "one\n");
    ASSERT_TRUE(shell(vault, setup));
    for (int i = 0; i < 100; ++i)
        write_text(vault / fmt::format("part{}/note{}.md", i % 10, i), "two\n");
    ASSERT_TRUE(shell(vault, fmt::format("{0} commit -qam two && {0} checkout -q main", git)));
    ASSERT_TRUE(watch(vault));

    auto began = std::chrono::steady_clock::now();
    ASSERT_TRUE(shell(vault, fmt::format("{} checkout -q other", git)));
    auto took = std::chrono::steady_clock::now() - began;
    ASSERT_TRUE(log.wait_for([](json const& event) { return event["bulk"] == true; }));
    std::this_thread::sleep_for(2s);
    // One batch spans at most 1.5 s of changes, so a checkout that takes d seconds gives at most
    // 1 + d / 1.5 events (rounded up).
    auto allowed = 1 + (took + 1499ms) / 1500ms;
    // Dividing two durations gives a whole number, and the added 1499 ms rounds it up. A checkout
    // of 200 ms allows 1 + 1699 / 1500 = 2 events, one of 2 s allows 1 + 3499 / 1500 = 3.
    EXPECT_LE(log.events().size(), static_cast<std::size_t>(allowed));
}

TEST_F(Watcher, VelksOwnWritesStaySilent)
{
    write_text(vault / "note.md", "one\n");
    // Made before the watch starts; otherwise the new folder would be reported and spoil the exact
    // comparison at the end.
    fs::create_directories(vault / "posts");
    ASSERT_TRUE(watch(vault));
    // Saves through write_project_file, the path whose changes are to be kept quiet, whereas
    // write_text stands for an outside program.
    ASSERT_TRUE(write_project_file(vault / "note.md", std::string_view("two\n")));
    ASSERT_TRUE(write_project_file(vault / "posts/new.md", std::string_view("new\n")));
    // Long enough for the own writes to make a batch of their own, were they reported.
    std::this_thread::sleep_for(600ms);
    write_text(vault / "sentinel.md", "x");
    ASSERT_TRUE(reported(vault / "sentinel.md"));
    std::vector<std::string> all;
    for (auto const& event : log.events()) {
        auto paths = paths_of(event);
        all.insert(all.end(), paths.begin(), paths.end());
    }
    // Compares the paths of all events together, so a sentinel listed twice fails just as a
    // reported save does.
    EXPECT_EQ(all, std::vector<std::string> { (vault / "sentinel.md").string() });
}

TEST_F(Watcher, AnOutsideChangeRightAfterVelksSaveIsReported)
{
    struct Row {
        std::string name;
        std::chrono::milliseconds pause;
        std::string command;
    } const rows[] {
        // Same inode, same size: only the times differ, and they need one clock tick (a few ms) to differ.
        { "same length, written in place a tick later", 20ms, "printf 'six\\n' > note.md" },
        // A new inode, whatever the clock says.
        { "sed -i at once", 0ms, "sed -i s/two/ten/ note.md" },
        { "longer, written in place at once", 0ms, "printf 'twenty\\n' > note.md" },
    };
    int index = 0;
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto folder = vault / ("row" + std::to_string(index++));
        write_text(folder / "note.md", "one\n");
        ASSERT_TRUE(watch(folder));
        // The save alone should be silent, so a report of note.md speaks for the command that
        // follows. The save leaves 4 bytes: "six" and "ten" with their newline are 4 as well,
        // while "twenty" makes 7 and so differs in size without any pause.
        ASSERT_TRUE(write_project_file(folder / "note.md", std::string_view("two\n")));
        std::this_thread::sleep_for(row.pause);
        ASSERT_TRUE(shell(folder, row.command));
        EXPECT_TRUE(reported(folder / "note.md"));
    }
}

TEST_F(Watcher, TheSameFolderAgainKeepsOneWatchAndUnwatchStopsIt)
{
    // Has to exist, because the path "posts/.." below is only a way back to the vault if there is
    // a folder to go through.
    fs::create_directories(vault / "posts");
    ASSERT_TRUE(watch(vault));
    // Two other spellings of the same folder, one with a detour and one with a trailing slash.
    // Both must succeed and leave a single watch.
    ASSERT_TRUE(watch(vault / "posts" / ".."));
    ASSERT_TRUE(watch(vault.string() + "/"));
    write_text(vault / "one.md", "x");
    ASSERT_TRUE(reported(vault / "one.md"));
    std::this_thread::sleep_for(800ms);
    // A second watcher on the same folder would have sent its own event.
    EXPECT_EQ(log.events().size(), 1u);

    ASSERT_TRUE(dispatcher.invoke_and_wait("unwatch_vault", json::object()));
    write_text(vault / "two.md", "x");
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(log.events().size(), 1u);
    // Unwatching when nothing is watched counts as success.
    EXPECT_TRUE(dispatcher.invoke_and_wait("unwatch_vault", json::object()));
}

TEST_F(Watcher, RefusesWithTheUsersSentence)
{
    // The folder exists, so its refusal comes from lying outside the project. The "gone" row is
    // the reverse: inside the project, but absent.
    fs::create_directories(temp / "outside");
    write_text(vault / "posts/note.md", "x");
    struct Row {
        std::string vault;
        std::string message;
    } const rows[] {
        { (vault / "gone").string(), fmt::format("Cannot watch {}: the folder is not there any more.", (vault / "gone").string()) },
        { (temp / "outside").string(), "That location is outside the open project." },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.vault);
        auto result = watch(row.vault);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), row.message);
    }
    // Calls the function directly to pass a limit. The vault and its "posts" folder need two
    // watches, so a limit of 1 refuses the start.
    auto limited = watch_vault(vault.string(), { .watch_limit = 1 });
    ASSERT_FALSE(limited);
    EXPECT_EQ(limited.error(),
        "Cannot watch this folder for changes (the system's limit on watched folders is reached; raise "
        "fs.inotify.max_user_watches).");
}

TEST_F(Watcher, AWatchLimitReachedLaterIsToldOnceAndNewNotesStillReported)
{
    // Here the vault has no subfolders, so one watch is enough to start. The two folders moved in
    // later both go over the limit, which gives two chances to print the sentence.
    ASSERT_TRUE(watch_vault(vault.string(), { .watch_limit = 1 }));
    ::testing::internal::CaptureStderr();
    // Made elsewhere and moved in, so the notes are there when each folder is scanned: without a watch,
    // a note written into the folder later is not seen.
    ASSERT_TRUE(shell(vault, "mkdir -p ../m/a ../m/b && echo x > ../m/a/x.md && echo y > ../m/b/y.md && mv ../m/a ../m/b ."));
    // Both folders are waited for before the capture ends, so that a second sentence has had the
    // chance to appear.
    bool both = reported(vault / "a/x.md") && reported(vault / "b/y.md");
    auto told = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(both);
    std::string sentence = "the system's limit on watched folders is reached";
    auto first = told.find(sentence);
    ASSERT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(sentence, first + 1), std::string::npos) << told;
}

TEST_F(Watcher, AnEventReceiverMayUnwatchFromInsideTheEvent)
{
    ASSERT_TRUE(watch(vault));
    std::promise<void> unwatched;
    std::atomic_bool once { false };
    // The receiver runs on the watcher's own gathering thread, which the unwatch would otherwise join.
    velk::set_event_sink([&](std::string_view, std::string const&) {
        // Later events must not get past this point, because setting the promise a second time
        // would throw.
        if (!once.exchange(true)) {
            (void)unwatch_vault();
            unwatched.set_value();
        }
    });
    write_text(vault / "x.md", "x");
    ASSERT_EQ(unwatched.get_future().wait_for(6s), std::future_status::ready);
    // The receiver refers to locals of this test, so it has to leave the sink before they go out
    // of scope. The fixture's log gets no events either, as its callback was replaced.
    velk::set_event_sink(nullptr);
    EXPECT_TRUE(watch(vault));
}

TEST_F(Watcher, AReceiverThatUnwatchesWhileAnotherFolderIsBeingWatchedDoesNotDeadlock)
{
    ASSERT_TRUE(watch(vault));
    fs::create_directories(vault / "other");
    std::promise<void> entered;
    std::promise<void> go;
    std::promise<void> unwatched;
    std::atomic_bool once { false };
    velk::set_event_sink([&](std::string_view, std::string const&) {
        if (once.exchange(true))
            return;
        // Tells the test that the receiver is inside an event. It then stays there until `go`, so
        // the watch is replaced while the callback is still running.
        entered.set_value();
        go.get_future().wait_for(6s);
        (void)unwatch_vault();
        unwatched.set_value();
    });
    write_text(vault / "x.md", "x");
    ASSERT_EQ(entered.get_future().wait_for(6s), std::future_status::ready);
    // Replacing the watch while its last event is still being received: the receiver's unwatch must not
    // wait on the replacing call, nor the replacing call on the receiver.
    std::promise<void> replaced;
    std::thread replacing([&] {
        (void)watch_vault((vault / "other").string());
        replaced.set_value();
    });
    // Gives the replacing call time to reach the point where it could wait on the receiver; only
    // then is the receiver let on to its own unwatch.
    std::this_thread::sleep_for(300ms);
    go.set_value();
    bool done = unwatched.get_future().wait_for(6s) == std::future_status::ready
        && replaced.get_future().wait_for(6s) == std::future_status::ready;
    // Leaves the process at once, since joining a stuck thread would hang the whole run and
    // destroying it unjoined would end in std::terminate.
    if (!done) {
        std::fputs("deadlock: the replacing watch and the receiver's unwatch wait on each other\n", stderr);
        std::_Exit(1);
    }
    replacing.join();
    velk::set_event_sink(nullptr);
}
