/*
 * Tests the folder tree watch on real temporary folders, below the level of vaults and commands. A
 * test starts a TreeWatch with a folder filter and a callback, changes the disk, and waits until
 * the recorder has seen a given event. Then it compares the table of watched folders with the
 * expected one. The wait comes before the comparison because events arrive on another thread and
 * the table changes along with them. The cases cover moves, folders that arrive already filled,
 * exhausted watches and an overflowed queue.
 */
#include "platform/inotify_watch.hpp"
#include "scope_support.hpp"

#include <algorithm>
#include <condition_variable>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>

using velk::platform::TreeEvent;
using velk::platform::TreeWatch;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Keeps what a TreeWatch reports and lets the test wait for one event.
class Recorder {
public:
    // Called from the watch's reader thread while the test thread may be waiting, so each access
    // to the list holds the mutex.
    void operator()(TreeEvent const& event)
    {
        std::scoped_lock lock(m_mutex);
        m_events.push_back(event);
        m_wake.notify_all();
    }

    bool wait_for(TreeEvent::Kind kind, fs::path const& path, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock lock(m_mutex);
        // Lives outside the predicate, so it keeps its place between wake-ups. Each call starts
        // again at 0 and therefore also finds events recorded before it.
        std::size_t checked = 0;
        // Looks only at events not seen yet: an overflow test brings tens of thousands.
        return m_wake.wait_for(lock, timeout, [&] {
            for (; checked < m_events.size(); ++checked) {
                if (m_events[checked].kind == kind && m_events[checked].path == path)
                    return true;
            }
            return false;
        });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<TreeEvent> m_events;
};

// The filter handed to the watch. It judges a folder by its own name alone, so what lies below a
// refused folder stays out because the walk does not enter it.
bool not_hidden(fs::path const& folder)
{
    return !folder.filename().string().starts_with(".") && folder.filename() != "node_modules";
}

// Gives null after a failed start, which callers must check. The callback keeps a reference to
// `recorder`, so the recorder has to be declared before the tree and outlive it.
std::unique_ptr<TreeWatch> watch(fs::path const& root, Recorder& recorder, velk::platform::TreeWatchOptions options = {})
{
    auto started = TreeWatch::start(root, not_hidden, [&recorder](TreeEvent const& e) { recorder(e); }, options);
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error().message());
    return started ? std::move(*started) : nullptr;
}

std::vector<std::string> folders(TempFolder const& temp, std::initializer_list<char const*> rels)
{
    std::vector<std::string> out;
    // An empty entry stands for the root. It is handled apart because appending an empty path
    // would add a trailing slash and no longer match.
    for (auto const* rel : rels)
        out.push_back(rel[0] ? (temp / "v" / rel).string() : (temp / "v").string());
    std::ranges::sort(out);
    return out;
}

}

TEST(WatchTree, WatchesEveryAdmittedFolderAndNoneInsideSkippedOnes)
{
    TempFolder temp;
    write_text(temp / "v/a/b/note.md", "x");
    write_text(temp / "v/node_modules/pkg/index.js", "x");
    write_text(temp / "v/.git/objects/x", "x");
    // A link to a watched folder is not followed, so the expected list has "a" but not
    // "link-to-a".
    fs::create_directory_symlink(temp / "v/a", temp / "v/link-to-a");
    Recorder recorder;
    auto tree = watch(temp / "v", recorder);
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "", "a", "a/b" }));
}

TEST(WatchTree, KeepsTheTableTrueAsFoldersMoveInsideAndOut)
{
    TempFolder temp;
    write_text(temp / "v/a/b/note.md", "x");
    fs::create_directory(temp / "elsewhere");
    Recorder recorder;
    auto tree = watch(temp / "v", recorder);
    ASSERT_TRUE(tree);

    fs::rename(temp / "v/a", temp / "v/c");
    // A Moved event is looked up by the old path. Folder b keeps its watch and only changes its
    // path in the table, from a/b to c/b.
    ASSERT_TRUE(recorder.wait_for(TreeEvent::Kind::Moved, temp / "v/a"));
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "", "c", "c/b" }));
    // Shows that the watch on the inner folder still works and reports under the new path.
    write_text(temp / "v/c/b/after-move.md", "x");
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, temp / "v/c/b/after-move.md"));

    fs::rename(temp / "v/c", temp / "elsewhere/c");
    ASSERT_TRUE(recorder.wait_for(TreeEvent::Kind::MovedFrom, temp / "v/c"));
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "" }));

    // Moved back in under a hidden name, then renamed to a shown one: watched again, contents reported.
    fs::rename(temp / "elsewhere/c", temp / "v/.staging");
    fs::rename(temp / "v/.staging", temp / "v/d");
    // This note was written before the folder left, so nothing creates it now. Its report has to
    // come from scanning the folder once it gets an admitted name.
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, temp / "v/d/b/after-move.md"));
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "", "d", "d/b" }));
}

TEST(WatchTree, ARootMovedAwayIsReportedRemovedAndLetGo)
{
    TempFolder temp;
    write_text(temp / "v/a/note.md", "x");
    Recorder recorder;
    auto tree = watch(temp / "v", recorder);
    ASSERT_TRUE(tree);
    fs::rename(temp / "v", temp / "moved");
    ASSERT_TRUE(recorder.wait_for(TreeEvent::Kind::Removed, temp / "v"));
    // The table ends up empty: letting go of the root also drops the folder "a" below it.
    EXPECT_EQ(tree->watched_folders(), std::vector<std::string> {});
}

TEST(WatchTree, ReportsAFolderThatAppearsWithFilesInsideWhole)
{
    TempFolder temp;
    fs::create_directory(temp / "v");
    Recorder recorder;
    auto tree = watch(temp / "v", recorder);
    ASSERT_TRUE(tree);
    // Made in one go elsewhere, then moved in: no event inside it ever reaches a watch.
    write_text(temp / "made/d/e/deep.md", "x");
    fs::rename(temp / "made", temp / "v/made");
    // These folders and the note are made while the watch is running, so the note may be there
    // before n/d has a watch. It must be reported either way.
    fs::create_directories(temp / "v/n/d");
    write_text(temp / "v/n/d/x.md", "x");
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, temp / "v/made/d/e/deep.md"));
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, temp / "v/n/d/x.md"));
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "", "made", "made/d", "made/d/e", "n", "n/d" }));
}

TEST(WatchTree, RunningOutOfWatchesFailsTheStartOrIsReportedLater)
{
    TempFolder temp;
    write_text(temp / "v/a/note.md", "x");
    Recorder recorder;
    // The root and "a" need two watches, so a limit of 1 fails the start with ENOSPC.
    auto refused = TreeWatch::start(temp / "v", not_hidden, [&](TreeEvent const& e) { recorder(e); }, { .watch_limit = 1 });
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().value(), ENOSPC);

    // Exactly enough for the two folders present, so "made" is the third and goes without a watch.
    auto tree = watch(temp / "v", recorder, { .watch_limit = 2 });
    ASSERT_TRUE(tree);
    write_text(temp / "made/deep.md", "x");
    fs::rename(temp / "made", temp / "v/made");
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Unwatched, temp / "v/made"));
    // The folder cannot be watched, but what it held when it came is still reported.
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, temp / "v/made/deep.md"));
}

TEST(WatchTree, AnOverflowedQueueIsReportedAndTheTableRebuilt)
{
    TempFolder temp;
    fs::create_directory(temp / "v");
    Recorder recorder;
    std::latch filled(1);
    // Used only inside the callback: the first call waits on the latch and later ones pass
    // straight through.
    bool first = true;
    // Holding the reader in its first callback lets the kernel's queue (16384 events by default) fill up.
    auto started = TreeWatch::start(temp / "v", not_hidden, [&](TreeEvent const& e) {
        if (std::exchange(first, false))
            filled.wait();
        recorder(e);
    });
    ASSERT_TRUE(started.has_value());
    auto tree = std::move(*started);
    // Triggers the first callback, which holds the reader from then on.
    write_text(temp / "v/first.md", "x");
    std::ifstream limit_file("/proc/sys/fs/inotify/max_queued_events");
    // This value stays in use if the limit file cannot be opened. With it the loop below makes
    // 20,480 files, more than the queue and a buffer of about 2,000 events hold together.
    std::size_t limit = 16384;
    limit_file >> limit;
    if (limit > 100000)
        GTEST_SKIP() << "the queue limit is too high to fill in a test";
    // The reader may already hold a buffer's worth (64 KiB, about 2,000 short events) when it stops.
    for (std::size_t i = 0; i < limit + 4096; ++i)
        std::ofstream(temp / "v" / ("f" + std::to_string(i)));
    // Its creation is lost with the overflow: only the rebuilt table can know it.
    fs::create_directory(temp / "v/late");
    // Lets the reader go on. It works through the queued events, finds the overflow, reports it
    // for the root, and "late" enters the table by a new walk.
    filled.count_down();
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Overflow, temp / "v", 10s));
    EXPECT_EQ(tree->watched_folders(), folders(temp, { "", "late" }));
}

// Walks list notes 256 folders deep; a change that deep is reported too.
TEST(WatchTree, ReportsChangesAsDeepAsWalksGo)
{
    TempFolder temp;
    auto deep = temp.path();
    // 200 levels stay within the 256 of the walks and add only 400 characters, so the path remains
    // far below the 4096 that Linux accepts.
    for (int level = 0; level < 200; ++level)
        deep /= "d";
    fs::create_directories(deep);
    Recorder recorder;
    auto tree = watch(temp.path(), recorder);
    ASSERT_TRUE(tree);
    write_text(deep / "note.md", "deep\n");
    EXPECT_TRUE(recorder.wait_for(TreeEvent::Kind::Created, deep / "note.md"));
}
