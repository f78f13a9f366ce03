/*
 * Checks how new notes get their names and where they land, from the pure text helpers up to files
 * written in a temporary vault. Titles become slugs or readable file names, a taken name gets the
 * next free number, and the request's organisation decides between "slug.md" and "slug/index.md".
 * Further tests race many threads for one name, plant links that lead out of the vault, and close
 * the project to see the calls refused. Most results pass through created(), which turns a path or
 * an error into one string that can be compared.
 */
#include "vault/create_notes.hpp"
#include "vault_support.hpp"

#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace velk::vault;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class CreateNotes : public velk::test::OpenVault {
protected:
    // A valid request with every field the tests rely on; each test then changes only what it is
    // about.
    NewEntry entry(std::string folder, std::string slug, std::string organization = "file")
    {
        return { .vault = vault, .folder = std::move(folder), .slug = std::move(slug),
            .file_organization = std::move(organization), .index_file_name = "index", .content = "body\n" };
    }

    // Gives the new path relative to the vault, or "error: " and the message, so that successes
    // and refusals fit the same kind of check.
    std::string created(NewEntry const& request)
    {
        auto const path = create_note_at(request);
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
};

std::set<std::string> names_in(fs::path const& folder)
{
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

}

TEST(TitleSlug, FollowsTheNoteNameRules)
{
    struct Row {
        std::string title;
        std::string slug;
    };
    // Each character that is not a letter, digit, dash or underscore becomes one dash, with no
    // merging, so "a  b" gives "a--b". The ends are trimmed of white space first, which is why "
    // My Note! " keeps only the dash made from its "!". Upper case is lowered beyond ASCII too.
    for (auto const& row : std::vector<Row> {
             { "  My Note! ", "my-note-" },
             { "Ünïcode Tïtle", "ünïcode-tïtle" },
             { "???", "---" },
             { "", "untitled" },
             { "   ", "untitled" },
             { "a\tb", "a-b" },
             { "a  b", "a--b" },
             { "snake_case-Name", "snake_case-name" },
             { "a/b\\c.d", "a-b-c-d" },
         }) {
        EXPECT_EQ(title_slug(row.title), row.slug) << row.title;
    }
}

TEST(SanitizeFileName, KeepsTheTitleReadable)
{
    struct Row {
        std::string text;
        std::string name;
    };
    // Characters that file systems reject are dropped rather than replaced, runs of white space
    // become one space, and dots and spaces at the end go. Windows device names get " 1" in either
    // case, but only as a whole name and only with the digits 1 to 9, so "COM10", "COM0" and
    // "CON.md" stay as they are.
    for (auto const& row : std::vector<Row> {
             { " a:b  c. ", "ab c" },
             { "...", "Untitled" },
             { "_", "Untitled" },
             { "", "Untitled" },
             { "aux", "aux 1" },
             { "CON", "CON 1" },
             { "com1", "com1 1" },
             { "LPT3", "LPT3 1" },
             { "COM10", "COM10" },
             { "COM0", "COM0" },
             { "CON.md", "CON.md" },
             { "console", "console" },
             { "éé", "éé" },
             { "a€", "a€" },
             { "Why? <Because> \"quoted\" | a*b", "Why Because quoted ab" },
             { "tab\there\x01", "tabhere" },
             { "two\u2003 spaces\u00A0x", "two spaces x" },
             { ".hidden", ".hidden" },
             { "Ça va", "Ça va" },
         }) {
        EXPECT_EQ(sanitize_file_name(row.text), row.name) << row.text;
    }
}

TEST_F(CreateNotes, CreateNoteNumbersFreeNamesAndMakesEmptyFiles)
{
    for (auto const* expected : { "untitled.md", "untitled-1.md", "untitled-2.md" }) {
        auto const path = create_note(vault, "untitled");
        ASSERT_TRUE(path) << path.error();
        EXPECT_EQ(fs::path(*path), vault / expected);
    }
    EXPECT_EQ(fs::file_size(vault / "untitled-1.md"), 0u);
    // An empty title becomes "untitled", and the loop above has used up the bare name and the
    // numbers 1 and 2.
    EXPECT_EQ(fs::path(*create_note(vault, "")), vault / "untitled-3.md");
    EXPECT_EQ(fs::path(*create_note(vault, "Ünïcode Tïtle")), vault / "ünïcode-tïtle.md");
}

TEST_F(CreateNotes, CreateNoteAtFollowsTheFileOrganisation)
{
    write_text(vault / "blog/post.md", "old");
    write_text(vault / "blog/post-1.md", "old");
    fs::create_directories(vault / "docs/post");
    write_text(vault / "entry/index.mdx", "entry");
    // Takes the request by value and hands back the changed copy, so each case can alter one field
    // inline.
    auto with = [&](NewEntry request, auto change) {
        change(request);
        return request;
    };
    // post.md and post-1.md are both taken, so the first free number is 2.
    EXPECT_EQ(created(entry("blog", "Post")), "blog/post-2.md");
    EXPECT_EQ(created(with(entry("blog", "Hello World"), [](auto& e) { e.extension = "MDX "; })), "blog/hello-world.mdx");
    EXPECT_EQ(created(with(entry("blog", "Other"), [](auto& e) { e.extension = "markdown"; })), "blog/other.md");
    // A slug of nothing but dashes falls back to "untitled" here, although title_slug itself keeps
    // the dashes. The bad index name does no harm, because the "file" organisation does not use
    // it.
    EXPECT_EQ(created(with(entry("blog", "---"), [](auto& e) { e.index_file_name = "a/b"; })), "blog/untitled.md");
    EXPECT_EQ(created(with(entry("blog", " Why: Not? "), [](auto& e) { e.keep_name = true; })), "blog/Why Not.md");
    // keep_name affects only a note that is its own file; an entry folder still gets the slug.
    EXPECT_EQ(created(with(entry("docs", " Why: Not? ", "folder"), [](auto& e) { e.keep_name = true; })), "docs/why-not/index.md");
    // A folder of that name counts as taken just as a file does.
    EXPECT_EQ(created(entry("docs", "post", "folder")), "docs/post-1/index.md");
    EXPECT_EQ(created(entry("docs", "!!!", "folder")), "docs/untitled/index.md");
    EXPECT_EQ(created(entry("new\\deep", "first")), "new/deep/first.md");
    EXPECT_EQ(created(entry("", "root note")), "root-note.md");
    // The entry folder already holds an index file, which normally blocks new entries inside it.
    // Either nest or collection_folder lifts that block; CreateNoteAtRefusals has the same request
    // without them.
    EXPECT_EQ(created(with(entry("entry", "child", "folder"), [](auto& e) { e.nest = true; })), "entry/child/index.md");
    EXPECT_EQ(created(with(entry("entry", "second", "folder"), [](auto& e) { e.collection_folder = true; })),
        "entry/second/index.md");
    EXPECT_EQ(read_text(vault / "blog/post-2.md"), "body\n");
    EXPECT_EQ(read_text(vault / "blog/post.md"), "old");
}

TEST_F(CreateNotes, CreateNoteAtRefusals)
{
    write_text(vault / "entry/index.mdx", "entry");
    auto with_index = [&](std::string index) {
        auto request = entry("docs", "post", "folder");
        request.index_file_name = std::move(index);
        return request;
    };
    EXPECT_EQ(created(with_index("")), "error: invalid index file name");
    EXPECT_EQ(created(with_index("a/b")), "error: invalid index file name");
    EXPECT_EQ(created(with_index("a\\b")), "error: invalid index file name");
    EXPECT_EQ(created(with_index("..x")), "error: invalid index file name");
    // The check is made on the slug, so "Index" is caught after it is lowered to "index".
    EXPECT_EQ(created(entry("docs", "Index", "folder")),
        "error: \"index\" cannot be used as a slug: the entry folder would be named after its own index file");
    EXPECT_EQ(created(entry("entry", "child", "folder")),
        "error: entry is already an entry, not a folder of entries. Create this note in the collection folder instead.");
    EXPECT_EQ(created(entry("a/../b", "x")), "error: invalid folder path");
    // directory_iterator throws on a missing folder, so this needs docs to exist and to be empty
    // after the refusals.
    EXPECT_EQ(names_in(vault / "docs"), std::set<std::string> {});
}

TEST_F(CreateNotes, ConcurrentCreatesOfOneNameNeverOverwrite)
{
    constexpr int count = 20;
    std::vector<std::string> results(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // Each thread writes only its own element of a vector that is never resized, so no lock is
        // needed. The index is captured by value because the loop goes on changing it.
        threads.emplace_back([&, i] {
            auto request = entry("posts", "Same Title");
            request.content = "call " + std::to_string(i);
            auto const path = create_note_at(request);
            results[i] = path ? *path : "error: " + path.error();
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Two calls that were given the same path, or the same error, would shrink this set below 20.
    std::set<std::string> distinct(results.begin(), results.end());
    ASSERT_EQ(distinct.size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(read_text(results[i]), "call " + std::to_string(i)) << results[i];
    EXPECT_EQ(names_in(vault / "posts").size(), static_cast<std::size_t>(count)) << "no temp files left behind";

    std::vector<std::string> notes(count);
    threads.clear();
    for (int i = 0; i < count; ++i)
        threads.emplace_back([&, i] { notes[i] = create_note(vault, "untitled").value_or("error"); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(notes.begin(), notes.end()).size(), static_cast<std::size_t>(count));
}

TEST_F(CreateNotes, NothingIsCreatedThroughALinkOutOfTheVault)
{
    fs::create_directories(temp / "outside");
    fs::create_directory_symlink(temp / "outside", vault / "out");
    EXPECT_EQ(created(entry("out", "x")), "error: path escapes vault");
    EXPECT_EQ(created(entry("out/new", "x", "folder")), "error: path escapes vault");
    EXPECT_TRUE(fs::is_empty(temp / "outside"));

    // A name held by a link to a file outside is taken, not written through.
    write_text(temp / "outside/secret.md", "secret");
    fs::create_symlink(temp / "outside/secret.md", vault / "untitled.md");
    // The target does not exist, so a check that follows links would call the name free. It still
    // counts as taken, and the note goes to post-1.md.
    fs::create_symlink(temp / "outside/missing.md", vault / "post.md");
    EXPECT_EQ(fs::path(*create_note(vault, "untitled")), vault / "untitled-1.md");
    EXPECT_EQ(created(entry("", "post")), "post-1.md");
    EXPECT_EQ(read_text(temp / "outside/secret.md"), "secret");
    EXPECT_FALSE(fs::exists(temp / "outside/missing.md"));
}

TEST_F(CreateNotes, HelpersForIndexFilesAndText)
{
    write_text(vault / "a/index.markdown", "");
    // A folder that happens to be called index.md is not an index file.
    fs::create_directories(vault / "b/index.md");
    EXPECT_TRUE(has_index_file(vault / "a", "index"));
    EXPECT_FALSE(has_index_file(vault / "b", "index"));
    EXPECT_EQ(utf8_or_none("text"), "text");
    // A lone 0xE9 byte is é in Latin-1 but an unfinished sequence in UTF-8.
    EXPECT_EQ(utf8_or_none("caf\xE9"), std::nullopt);
    EXPECT_EQ(utf8_or_none(std::nullopt), std::nullopt);
}

TEST_F(CreateNotes, RefusedBeforeAProjectIsOpen)
{
    clear_scope();
    EXPECT_EQ(create_note(vault, "x").error(), "Open a project first.");
    EXPECT_EQ(created(entry("", "x")), "error: Open a project first.");
}
