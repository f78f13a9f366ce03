#include "vault/watch_paths.hpp"

#include <gtest/gtest.h>

using namespace velk::vault;

TEST(WatchPaths, ReportsNotesAndTheSiteFolderButNotHiddenBuildOrScratchEntries)
{
    struct Row {
        std::string path;
        bool watched;
        EntryType type { EntryType::File };
    } const rows[] {
        { "/v", true, EntryType::Folder },
        { "/v/post.md", true },
        { "/v/blog/2024/post.md", true },
        { "/v/Blog/Post.MD", true },
        { "/v/.velk/site.json", true },
        { "/v/.VELK/site.json", true },
        { "/v/blog/.velk/site.json", false },
        { "/v/.velk/.cache/x.json", false },
        { "/v/.obsidian/workspace.json", false },
        { "/v/.git/index", false },
        { "/v/node_modules/pkg/index.js", false },
        { "/v/Node_Modules/pkg/index.js", false },
        { "/v/blog/dist/index.html", false },
        { "/v/.astro/types.d.ts", false },
        { "/v/.env", false },
        { "/v/.", true, EntryType::Folder },
        { "/v/post.md~", false },
        { "/v/.post.md.swp", false },
        { "/v/post.md.swx", false },
        { "/v/post.md.TMP", false },
        { "/v/.post.md.123.0.tmp", false },
        { "/v/doc.docx.crswap", false },
        { "/v/~$doc.docx", false },
        { "/v/.~lock.doc#", false },
        { "/v/4913", false },
        { "/v/49134", true },
        { "/v/2024", true, EntryType::Folder },
        { "/v/2024/4913", false },
        // The root is matched as a folder, not as a text prefix.
        { "/v2/post.md", true },
        { "/v-other/.git/x", false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(is_watched_path("/v", row.path, row.type), row.watched);
    }
}

TEST(WatchPaths, KeepsLetterCaseOfTheRoot)
{
    // Path keys are exact: /x/Site and /x/site are two folders, so "/x/site/.git" is not below "/x/Site"
    // and its ".git" is judged as a name of its own, not relative to the root.
    EXPECT_TRUE(is_watched_path("/x/Site", "/x/Site/post.md"));
    EXPECT_FALSE(is_watched_path("/x/Site", "/x/site/.git/HEAD"));
    EXPECT_TRUE(is_watched_path("/x/.hidden-root", "/x/.hidden-root/post.md"));
}
