#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "vault/note_commands.hpp"
#include "vault_support.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class NoteCommands : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        OpenVault::SetUp();
        write_text(note, "---\ntitle: A\n---\nbody\n");
        write_text(temp / "outside/secret.md", "secret\n");
        fs::create_symlink(temp / "outside/secret.md", vault / "link.md");
        fs::create_directory_symlink(temp / "outside", vault / "out");
        fs::create_directories(vault / "folder.md");
        write_text(vault / "data.txt", "data\n");
    }

    fs::path note = vault / "post.md";
};

template<typename T>
std::string error_of(std::expected<T, std::string> const& result)
{
    return result ? "ok" : result.error();
}

timespec modified(fs::path const& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

}

TEST_F(NoteCommands, ReadNoteReturnsTheTextUnchanged)
{
    write_text(vault / "bom.md", "\xEF\xBB\xBF" "a\r\nb");
    EXPECT_EQ(read_note(vault, vault / "bom.md"), "\xEF\xBB\xBF" "a\r\nb");
    EXPECT_EQ(read_note(vault, vault / "data.txt"), "data\n");
    write_text(vault / "latin1.md", "caf\xE9");
    EXPECT_EQ(read_note(vault, vault / "latin1.md").error(), "latin1.md is not UTF-8 text.");
    EXPECT_EQ(read_note(vault, vault / "link.md").error(), "path escapes vault");
    EXPECT_EQ(read_note(vault, vault / "gone.md").error(), "No such file or directory (os error 2)");
}

TEST_F(NoteCommands, WriteNoteLeavesAnUnchangedFileUntouched)
{
    auto const before = modified(note);
    ASSERT_EQ(error_of(write_note(vault, note, "---\ntitle: A\n---\nbody\n")), "ok");
    auto const after = modified(note);
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_nsec, after.tv_nsec);

    ASSERT_EQ(error_of(write_note(vault, note, "new")), "ok");
    EXPECT_EQ(read_text(note), "new");
}

TEST_F(NoteCommands, WriteNoteRefusesAndChangesNothing)
{
    struct Row {
        char const* name;
        fs::path vault;
        fs::path path;
        std::string error;
    };
    std::vector<Row> const rows {
        { "a folder", vault, vault / "folder.md", "not a markdown file" },
        { "not a note", vault, vault / "data.txt", "not a markdown file" },
        { "a link out of the vault", vault, vault / "link.md", "path escapes vault" },
        { "through a linked folder", vault, vault / "out/secret.md", "path escapes vault" },
        { "a dot-dot path", vault, vault / "../outside/secret.md", "path escapes vault" },
        { "vault outside the project", temp / "outside", temp / "outside/secret.md", "That location is outside the open project." },
        { "a vanished note", vault, vault / "gone.md", "No such file or directory (os error 2)" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(write_note(row.vault, row.path, "changed")), row.error);
    }
    EXPECT_EQ(read_text(temp / "outside/secret.md"), "secret\n");
    EXPECT_EQ(read_text(vault / "data.txt"), "data\n");
    EXPECT_FALSE(fs::exists(vault / "gone.md"));
}

TEST_F(NoteCommands, WriteNoteNamesTheReadOnlyFile)
{
    // The writer checks the permission bits itself, so this holds for root too.
    fs::permissions(note, fs::perms::owner_read);
    EXPECT_EQ(error_of(write_note(vault, note, "changed")), "post.md is read-only or in use by another program.");
}

TEST_F(NoteCommands, RecreateNoteRebuildsTheFolderChain)
{
    auto const target = vault / "gone/deeper/post.md";
    ASSERT_EQ(error_of(recreate_note(vault, target, "back")), "ok");
    EXPECT_EQ(read_text(target), "back");
    ASSERT_EQ(error_of(recreate_note(vault, target, "again")), "ok");
    EXPECT_EQ(read_text(target), "again");
}

TEST_F(NoteCommands, CreateNoteFileRefusesAnythingAlreadyThere)
{
    auto const target = vault / "translations/de/post.md";
    ASSERT_EQ(error_of(create_note_file(vault, target, "neu")), "ok");
    EXPECT_EQ(read_text(target), "neu");
    EXPECT_EQ(error_of(create_note_file(vault, target, "other")), target.string() + " already exists");
    EXPECT_EQ(read_text(target), "neu");
    fs::create_symlink(temp / "outside/new.md", vault / "dangling.md");
    EXPECT_EQ(error_of(create_note_file(vault, vault / "dangling.md", "x")), (vault / "dangling.md").string() + " already exists");
    EXPECT_FALSE(fs::exists(temp / "outside/new.md"));
}

TEST_F(NoteCommands, NewNotesStayInsideTheVault)
{
    struct Row {
        char const* name;
        fs::path path;
        std::string error;
    };
    std::vector<Row> const rows {
        { "not a note", vault / "new.txt", "not a markdown file" },
        { "a folder path", vault / "sub/", "not a markdown file" },
        { "through a linked folder", vault / "out/new.md", "path escapes vault" },
        { "through a linked folder, missing below", vault / "out/a/b/new.md", "path escapes vault" },
        { "beside the vault", temp / "beside/new.md", "path escapes vault" },
        { "a dot-dot name", vault / "x/../../new.md", "invalid path" },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(recreate_note(vault, row.path, "x")), row.error);
        EXPECT_EQ(error_of(create_note_file(vault, row.path, "x")), row.error);
    }
    EXPECT_FALSE(fs::exists(temp / "outside/new.md"));
    EXPECT_FALSE(fs::exists(temp / "outside/a"));
    EXPECT_FALSE(fs::exists(temp / "beside"));
    EXPECT_FALSE(fs::exists(temp / "new.md"));
}

TEST_F(NoteCommands, DispatcherPassesArgumentsAndResults)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 2, 1);
    velk::bind_all_commands(dispatcher);
    auto const read = dispatcher.invoke_and_wait("read_note", { { "vault", vault.string() }, { "path", note.string() } });
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, "---\ntitle: A\n---\nbody\n");

    auto const wrote = dispatcher.invoke_and_wait("write_note",
        { { "vault", vault.string() }, { "path", note.string() }, { "content", "x" } });
    ASSERT_TRUE(wrote) << wrote.error();
    EXPECT_EQ(*wrote, nullptr);

    auto const edited = dispatcher.invoke_and_wait("update_frontmatter_value",
        { { "vault", vault.string() }, { "path", note.string() }, { "key", "tags" }, { "value", { "a", "b" } } });
    ASSERT_TRUE(edited) << edited.error();
    EXPECT_EQ(read_text(note), "---\ntags: [a, b]\n---\nx");

    auto const scanned = dispatcher.invoke_and_wait("scan_notes", { { "vault", vault.string() } });
    ASSERT_TRUE(scanned) << scanned.error();
    ASSERT_EQ(scanned->size(), 1u);
    EXPECT_EQ((*scanned)[0]["frontmatter"], json::parse(R"({"tags": ["a", "b"]})"));

    auto const listed = dispatcher.invoke_and_wait("list_vault", { { "path", vault.string() }, { "includeHidden", nullptr } });
    ASSERT_TRUE(listed) << listed.error();
    EXPECT_TRUE(listed->is_array());

    auto const missing = dispatcher.invoke_and_wait("write_note", { { "vault", vault.string() }, { "path", note.string() } });
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("content"), std::string::npos) << missing.error();
    EXPECT_EQ(read_text(note), "---\ntags: [a, b]\n---\nx");
}

TEST_F(NoteCommands, AnEditorsWriteExpectsTheNoteItRead)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 2, 1);
    velk::bind_all_commands(dispatcher);
    auto const read = [&](fs::path const& path) {
        return dispatcher.invoke_and_wait("read_entry", { { "vault", vault.string() }, { "path", path.string() } });
    };
    auto const write = [&](fs::path const& path, std::string const& content, json const& expected) {
        return dispatcher.invoke_and_wait("write_note",
            { { "vault", vault.string() }, { "path", path.string() }, { "content", content }, { "expected", expected } });
    };
    auto const opened = read(note);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ((*opened)["text"], "---\ntitle: A\n---\nbody\n");

    // One window saves, then another that read the same version: the second is refused, the first kept.
    auto const first = write(note, "A's words\n", (*opened)["stamp"]);
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(write(note, "B's words\n", (*opened)["stamp"]).error(), "post.md changed on disk since Velk last read it.");
    EXPECT_EQ(read_text(note), "A's words\n");
    // Saving on from the stamp the write answered, it goes ahead.
    ASSERT_TRUE(write(note, "A's more words\n", *first));

    // The note's folder moved out and replaced by a link to another folder holding a note of that name.
    write_text(vault / "posts/note.md", "mine\n");
    write_text(vault / "other/note.md", "other note\n");
    auto const stamp = (*read(vault / "posts/note.md"))["stamp"];
    fs::rename(vault / "posts", temp / "moved-out");
    fs::create_directory_symlink(vault / "other", vault / "posts");
    EXPECT_EQ(write(vault / "posts/note.md", "mine, edited\n", stamp).error(), "The folder of note.md now leads somewhere else.");
    EXPECT_EQ(read_text(vault / "other/note.md"), "other note\n");
    // ... or by a link out of the site.
    fs::remove(vault / "posts");
    fs::create_directory_symlink(temp / "outside", vault / "posts");
    write_text(temp / "outside/note.md", "outside note\n");
    EXPECT_EQ(write(vault / "posts/note.md", "mine, edited\n", stamp).error(), "path escapes vault");
    EXPECT_EQ(read_text(temp / "outside/note.md"), "outside note\n");

    // Without a stamp the write is as before, and answers nothing.
    auto const plain = dispatcher.invoke_and_wait("write_note",
        { { "vault", vault.string() }, { "path", note.string() }, { "content", "plain\n" } });
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_EQ(*plain, nullptr);
    EXPECT_EQ(write(note, "x", "garbage").error(), "not a disk stamp");
}

TEST_F(NoteCommands, ALongNoteIsSavedByTheChangeItsEditorMade)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 2, 1);
    velk::bind_all_commands(dispatcher);
    auto const stamp_of = [&] {
        auto const read = dispatcher.invoke_and_wait("read_entry", { { "vault", vault.string() }, { "path", note.string() } });
        return read ? (*read)["stamp"] : json();
    };
    auto const change = [&](json const& expected, std::size_t from, std::size_t to, std::string const& insert, bool crlf, bool bom) {
        return dispatcher.invoke_and_wait("write_note_change",
            { { "vault", vault.string() }, { "path", note.string() }, { "content", insert }, { "expected", expected },
                { "from", from }, { "to", to }, { "crlf", crlf }, { "bom", bom } });
    };

    // The change is in the editor's units ("\n" breaks, no mark, UTF-16); the file keeps its form, and a file
    // of mixed breaks is written as a whole save of that form would write it.
    struct Case {
        char const* name;
        std::string before;
        std::size_t from, to;
        std::string insert;
        bool crlf, bom;
        std::string after;
    };
    Case const cases[] {
        { "plain breaks", "one\ntwo\n", 4, 7, "TWO", false, false, "one\nTWO\n" },
        { "CRLF breaks kept, a new break too", "one\r\ntwo\r\n", 3, 3, "\nmid", true, false, "one\r\nmid\r\ntwo\r\n" },
        { "a byte-order mark kept", "\xEF\xBB\xBF" "a\r\nb", 2, 3, "B!", true, true, "\xEF\xBB\xBF" "a\r\nB!" },
        { "mixed breaks made one form", "a\nb\r\nc", 5, 5, "d", true, false, "a\r\nb\r\ncd" },
        { "after a character of two units", "\xF0\x9F\x98\x80x\n", 2, 3, "y", false, false, "\xF0\x9F\x98\x80y\n" },
    };
    for (auto const& c : cases) {
        write_text(note, c.before);
        auto const wrote = change(stamp_of(), c.from, c.to, c.insert, c.crlf, c.bom);
        ASSERT_TRUE(wrote) << c.name << ": " << wrote.error();
        EXPECT_EQ(read_text(note), c.after) << c.name;
        // The answer is the stamp of what was written: the next change goes on from it.
        EXPECT_EQ(*wrote, stamp_of()) << c.name;
    }

    // Refused, the file untouched: bytes changed since the stamp, a change that does not fit them, a vanished
    // note.
    write_text(note, "mine\n");
    auto const stamp = stamp_of();
    write_text(note, "mine\nOUTSIDE\n");
    EXPECT_EQ(change(stamp, 4, 4, "!", false, false).error(), "post.md changed on disk since Velk last read it.");
    EXPECT_EQ(read_text(note), "mine\nOUTSIDE\n");
    EXPECT_EQ(change(stamp_of(), 40, 41, "!", false, false).error(), "the change does not fit the text");
    EXPECT_EQ(change(stamp_of(), 3, 2, "!", false, false).error(), "the change runs backwards");
    EXPECT_EQ(read_text(note), "mine\nOUTSIDE\n");
    auto const last = stamp_of();
    fs::remove(note);
    // As a whole save of it would be answered.
    EXPECT_EQ(change(last, 0, 0, "!", false, false).error(), write_note(vault, note, "!", last.get<std::string>()).error());
    EXPECT_FALSE(fs::exists(note));
}
