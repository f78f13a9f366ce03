/*
 * Checks how a batch of raw file changes is folded into the four fields of one event: renames,
 * changed, removed and bulk. Nothing touches a real disk: coalesce asks a function whether a path
 * exists, and the tests answer from a fixed set. One test runs a table of small batches against
 * whole expected results, and the other probes the size at which a batch becomes bulk.
 */
#include "vault/watch_change.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

using namespace velk::vault;
using Kind = RawChange::Kind;
using nlohmann::json;

namespace {

// A disk that holds exactly the given paths.
ExistsFn disk(std::set<std::string> paths)
{
    // The set is moved into the closure, so the returned function needs nothing from this call
    // once it has ended.
    return [paths = std::move(paths)](std::filesystem::path const& path) { return paths.contains(path.string()); };
}

// Converts the result to JSON so that one comparison covers all fields. Array order counts in it,
// so the expected lists must be in the order coalesce gives.
json sorted(std::vector<RawChange> const& batch, std::set<std::string> const& on_disk)
{
    return json(coalesce(batch, disk(on_disk)));
}

}

TEST(WatchCoalesce, SortsABatchIntoRenamesChangedAndRemoved)
{
    struct Row {
        std::string name;
        std::vector<RawChange> batch;
        std::set<std::string> on_disk;
        json expected;
    };
    // Spelled out because an empty brace pair does not make an empty array in this library.
    auto const none = json::array();
    Row const rows[] {
        { "a move inside the vault is one rename and nothing else",
            { { Kind::Changed, "/v/a.md" }, { Kind::Rename, "/v/a.md", "/v/b.md" }, { Kind::Changed, "/v/b.md" } },
            { "/v/b.md" },
            { { "renames", { { { "from", "/v/a.md" }, { "to", "/v/b.md" } } } }, { "changed", none },
                { "removed", none }, { "bulk", false } } },
        { "writing one file five times lists it once",
            { { Kind::Changed, "/v/a.md" }, { Kind::Changed, "/v/a.md" }, { Kind::Changed, "/v/a.md" },
                { Kind::Changed, "/v/a.md" }, { Kind::Changed, "/v/a.md" } },
            { "/v/a.md" },
            { { "renames", none }, { "changed", { "/v/a.md" } }, { "removed", none }, { "bulk", false } } },
        { "moved out of the vault is removed, moved in is changed",
            { { Kind::RenameFrom, "/v/out.md" }, { Kind::RenameTo, "/v/in.md" } },
            { "/v/in.md" },
            { { "renames", none }, { "changed", { "/v/in.md" } }, { "removed", { "/v/out.md" } }, { "bulk", false } } },
        { "a rename whose source still exists is two changes",
            { { Kind::Rename, "/v/a.md", "/v/b.md" } },
            { "/v/a.md", "/v/b.md" },
            { { "renames", none }, { "changed", { "/v/a.md", "/v/b.md" } }, { "removed", none }, { "bulk", false } } },
        { "a rename whose target is gone again is two removals",
            { { Kind::Rename, "/v/a.md", "/v/b.md" } },
            {},
            { { "renames", none }, { "changed", none }, { "removed", { "/v/a.md", "/v/b.md" } }, { "bulk", false } } },
        { "a scratch file made and renamed over a note in one batch is a change of the note",
            { { Kind::Created, "/v/sedAb12" }, { Kind::Changed, "/v/sedAb12" }, { Kind::Rename, "/v/sedAb12", "/v/n.md" } },
            { "/v/n.md" },
            { { "renames", none }, { "changed", { "/v/n.md" } }, { "removed", none }, { "bulk", false } } },
        { "letter case counts: Note.md to note.md is a rename",
            { { Kind::Rename, "/v/Note.md", "/v/note.md" } },
            { "/v/note.md" },
            { { "renames", { { { "from", "/v/Note.md" }, { "to", "/v/note.md" } } } }, { "changed", none },
                { "removed", none }, { "bulk", false } } },
        { "lost changes make an otherwise empty batch bulk",
            { { Kind::Overflow, "/v" } },
            {},
            { { "renames", none }, { "changed", none }, { "removed", none }, { "bulk", true } } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sorted(row.batch, row.on_disk), row.expected);
    }
}

TEST(WatchCoalesce, MoreThanSixtyEntriesAreBulk)
{
    // Both sides of the limit: 60 is not yet bulk, 61 is. Each path is pushed twice, so 60 notes
    // make 120 raw changes and still must not be bulk, which shows that the limit applies to
    // entries left after merging.
    for (std::size_t count : { 60u, 61u }) {
        std::vector<RawChange> batch;
        std::set<std::string> on_disk;
        for (std::size_t i = 0; i < count; ++i) {
            auto path = "/v/n" + std::to_string(i) + ".md";
            batch.push_back({ Kind::Changed, path });
            batch.push_back({ Kind::Changed, path });
            on_disk.insert(path);
        }
        auto change = coalesce(batch, disk(on_disk));
        // A bulk event still carries its full list: 61 notes give 61 entries.
        EXPECT_EQ(change.changed.size(), count);
        EXPECT_EQ(change.bulk, count > 60) << count;
    }
}
