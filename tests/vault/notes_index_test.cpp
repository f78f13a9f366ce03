#include "vault/notes_index.hpp"
#include "vault_support.hpp"

#include <algorithm>
#include <gtest/gtest.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class NotesIndex : public velk::test::OpenVault { };

template<typename Note>
std::vector<std::string> rel_paths(std::vector<Note> const& notes)
{
    std::vector<std::string> paths;
    for (auto const& note : notes)
        paths.push_back(note.rel_path);
    return paths;
}

}

TEST_F(NotesIndex, ScanNamesNotesAndReadsTheirFrontmatter)
{
    write_text(vault / "blog/2024/post.md", "---\ntitle: Post\ndraft: false\n---\nbody\n");
    write_text(vault / "about.md", "no frontmatter\n");
    write_text(vault / "README.MD", "---\na.b: 1\n---\n");
    write_text(vault / "a.b.mdx", "");
    write_text(vault / "Dist/walked.md", "");
    for (auto name : { "dist/x.md", ".hidden/x.md", ".dot.md", ".md", "notes.md.bak", "node_modules/x.md", "image.png" })
        write_text(vault / name, "---\nx: 1\n---\n");

    auto const notes = scan_notes(vault);
    ASSERT_TRUE(notes) << notes.error();
    auto paths = rel_paths(*notes);
    std::ranges::sort(paths);
    EXPECT_EQ(paths, (std::vector<std::string> { "Dist/walked.md", "README.MD", "a.b.mdx", "about.md", "blog/2024/post.md" }));
    for (auto const& note : *notes) {
        SCOPED_TRACE(note.rel_path);
        EXPECT_EQ(note.path, (vault / note.rel_path).string());
        EXPECT_GT(note.modified_ms, 0u);
        if (note.rel_path == "blog/2024/post.md") {
            EXPECT_EQ(note.folder, "blog");
            EXPECT_EQ(note.name, "post");
            EXPECT_EQ(note.frontmatter, json::parse(R"({"title": "Post", "draft": false})"));
        }
        if (note.rel_path == "about.md") {
            EXPECT_EQ(note.folder, "");
            EXPECT_EQ(note.frontmatter, json::object());
        }
        if (note.rel_path == "a.b.mdx") {
            EXPECT_EQ(note.name, "a.b");
        }
    }
    json const first = notes->front();
    std::vector<std::string> keys;
    for (auto const& [key, value] : first.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "folder", "frontmatter", "modifiedMs", "name", "path", "relPath" }));
}

TEST_F(NotesIndex, ReadNotesSortsCaseBlindAndLeavesOutLargeAndNonUtf8Notes)
{
    write_text(vault / "Gamma.md", "g");
    write_text(vault / "beta.md", "\xEF\xBB\xBF" "b");
    write_text(vault / "Alpha.md", "a");
    write_text(vault / "a/b.md", "ab");
    write_text(vault / "a-b.md", "a-b");
    write_text(vault / "Éclair.md", "e");
    write_text(vault / "latin1.md", "caf\xE9");
    write_text(vault / "exact.md", std::string(1'048'576, 'x'));
    write_text(vault / "large.md", "---\ntitle: Large\n---\n" + std::string(2 * 1'048'576, 'x'));

    auto const texts = read_notes(vault);
    ASSERT_TRUE(texts) << texts.error();
    EXPECT_EQ(rel_paths(*texts),
        (std::vector<std::string> { "a-b.md", "a/b.md", "Alpha.md", "beta.md", "exact.md", "Gamma.md", "Éclair.md" }));
    auto const beta = std::ranges::find(*texts, "beta.md", &NoteText::rel_path);
    EXPECT_EQ(beta->text, "\xEF\xBB\xBF" "b") << "the mark is kept";

    auto const notes = scan_notes(vault);
    ASSERT_TRUE(notes);
    auto const large = std::ranges::find(*notes, "large.md", &NoteMeta::rel_path);
    ASSERT_NE(large, notes->end()) << "the index lists a large note";
    EXPECT_EQ(large->frontmatter, json::parse(R"({"title": "Large"})"));
}

TEST_F(NotesIndex, FailsOnlyAtTheGate)
{
    write_text(temp / "outside/x.md", "x");
    auto const outside = scan_notes(temp / "outside");
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "That location is outside the open project.");
    auto const missing = read_notes(vault / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
    clear_scope();
    auto const closed = scan_notes(vault);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "Open a project first.");
}
