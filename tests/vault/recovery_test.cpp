/*
 * Checks the copies of unsaved notes kept in the recovery folder: how they are named, saved,
 * listed, replaced and cleared. A save writes one JSON file for a note path and the process's
 * window tag; listing reads the folder back, newest first, and clearing goes by path and window.
 * The second fixture covers copies that hold only a changed range, which need the bytes of the
 * note they were made on, kept in a .base file beside the record. Its tests follow the order of
 * reading a stamp, saving a copy against it, changing the note and listing.
 */
#include "files/error_text.hpp"
#include "files/process_tag.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "support/temp_folder.hpp"
#include "vault/recovery.hpp"
#include "vault/note_commands.hpp"
#include "vault/site_file_commands.hpp"
#include "vault_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::vault;
using velk::files::own_process_tag;
using velk::test::mode_of;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

class Recovery : public ::testing::Test {
protected:
    fs::path folder() const { return home.folder() / "recovery"; }

    // Builds a record with the fields a listing requires. The content is a json value and not a
    // string, so that a test can pass a number or invalid text.
    static json record(std::string const& path, std::string const& timestamp, json content = "text")
    {
        return { { "originalPath", path }, { "vault", "/sites/blog" }, { "content", content }, { "timestamp", timestamp } };
    }

    // Keeps the order of the listing, so callers check the sorting and the selection at once.
    std::vector<std::string> listed_paths()
    {
        std::vector<std::string> paths;
        auto records = list_recovery_data();
        for (auto const& listed : records.value())
            paths.push_back(listed["originalPath"]);
        return paths;
    }

    velk::test::AppDataHome home;
};

}

TEST_F(Recovery, PathsThatDifferInCaseAreTwoRecords)
{
    ASSERT_TRUE(save_recovery_data(record("/site/Note.md", "2024-01-01T00:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/site/note.md", "2024-01-02T00:00:00.000Z")));
    // The file name is derived from the path's exact bytes, so "Note" and "note" give two files
    // even though they differ in one letter's case.
    EXPECT_NE(recovery_file_name("/site/Note.md"), recovery_file_name("/site/note.md"));
    // note.md is stamped one day later, so it comes first although it was saved second.
    EXPECT_EQ(listed_paths(), (std::vector<std::string> { "/site/note.md", "/site/Note.md" }));

    ASSERT_TRUE(clear_recovery_data("/site/Note.md"));
    EXPECT_EQ(listed_paths(), (std::vector<std::string> { "/site/note.md" }));
}

TEST_F(Recovery, NamesAreTheFnv1aHashOfThePathAndTheWindow)
{
    // Published FNV-1a 64 values: the empty input gives the offset basis, "a" a known digest.
    EXPECT_EQ(recovery_file_name(""), "cbf29ce484222325.json");
    EXPECT_EQ(recovery_file_name("a"), "af63dc4c8601ec8c.json");
    // The window goes between the hash and the extension; the hash itself covers the path alone
    // and stays the same.
    EXPECT_EQ(recovery_file_name("a", "812-4031"), "af63dc4c8601ec8c.812-4031.json");
}

TEST_F(Recovery, RecordsArePrivateSortedFilesOfTheirWindowAndALaterSaveReplaces)
{
    // The "window" passed in is overwritten by the save, so a caller cannot file a copy under
    // another window's tag.
    auto first = json { { "vault", "/v" }, { "content", "one" }, { "originalPath", "/v/a.md" }, { "window", "forged" } };
    EXPECT_EQ(save_recovery_data(first), own_process_tag());
    auto file = folder() / recovery_file_name("/v/a.md", own_process_tag());
    // The exact bytes are compared: keys in alphabetical order, two spaces of indent and a final
    // newline.
    EXPECT_EQ(read_text(file), "{\n  \"content\": \"one\",\n  \"originalPath\": \"/v/a.md\",\n  \"vault\": \"/v\",\n  \"window\": \""
            + own_process_tag() + "\"\n}\n");
    EXPECT_EQ(mode_of(file), 0600u);
    EXPECT_EQ(mode_of(folder()), 0700u);
    EXPECT_EQ(mode_of(home.folder()), 0700u);

    first["content"] = "two";
    ASSERT_TRUE(save_recovery_data(first));
    // The listed record carries the tag the save put in, so the expected value needs it in place
    // of "forged".
    first["window"] = own_process_tag();
    EXPECT_EQ(list_recovery_data().value(), std::vector<json> { first });
}

// Two windows whose saves fail on one note each keep a copy; a window still open keeps its own to itself, and
// once it is gone its copy is listed beside this one's.
TEST_F(Recovery, EachWindowKeepsItsOwnCopyOfANote)
{
    // The first pipe brings the child's window tag to the parent, and the second keeps the child
    // alive until the parent has listed the copies. A real second process is needed because the
    // tag belongs to the process.
    int saved[2], release[2];
    ASSERT_EQ(::pipe(saved), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t other = ::fork();
    ASSERT_GE(other, 0);
    // The child leaves through _exit, so it runs no destructors and does not go on with the
    // remaining tests in a second copy of the runner.
    if (other == 0) {
        auto kept = save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z", "window A's words"));
        (void)!::write(saved[1], kept ? kept->data() : "", kept ? kept->size() : 0);
        char go;
        (void)!::read(release[0], &go, 1);
        ::_exit(0);
    }
    char buffer[64] {};
    // The read blocks until the child has saved its copy, which fixes the order of the two saves.
    auto got = ::read(saved[0], buffer, sizeof buffer);
    std::string other_window(buffer, got > 0 ? static_cast<std::size_t>(got) : 0);
    ASSERT_FALSE(other_window.empty());
    ASSERT_TRUE(save_recovery_data(record("/v/a.md", "2024-01-02T00:00:00.000Z", "window B's words")));

    auto contents = [&] {
        std::vector<std::string> listed;
        auto records = list_recovery_data();
        for (auto const& one : records.value())
            listed.push_back(one["content"]);
        return listed;
    };
    // The child is still waiting on its pipe here, so its copy is on disk but held back from the
    // list.
    EXPECT_EQ(contents(), std::vector<std::string> { "window B's words" });
    (void)!::write(release[1], "x", 1);
    ::waitpid(other, nullptr, 0);
    // The byte let the child exit, and waitpid also reaped it; an unreaped child would still hold
    // its process id. Window B's copy has the later timestamp and comes first.
    EXPECT_EQ(contents(), (std::vector<std::string> { "window B's words", "window A's words" }));

    // With no window given, clearing removes this process's copy and leaves the one from the other
    // window, which must be cleared by its tag.
    ASSERT_TRUE(clear_recovery_data("/v/a.md"));
    EXPECT_EQ(contents(), std::vector<std::string> { "window A's words" });
    EXPECT_TRUE(clear_recovery_data("/v/a.md", "../../escape"));
    ASSERT_TRUE(clear_recovery_data("/v/a.md", other_window));
    EXPECT_EQ(contents(), std::vector<std::string> {});
    for (int fd : { saved[0], saved[1], release[0], release[1] })
        ::close(fd);
}

TEST_F(Recovery, ACopyKeptBeforeCopiesWereKeptPerWindowIsListedAndClearedByItsPath)
{
    // Written by hand under the name without a window tag. Clearing by path alone has to reach
    // this form too, not just the copy tagged with the current window.
    write_text(folder() / recovery_file_name("/v/old.md"), record("/v/old.md", "2023-01-01T00:00:00.000Z").dump());
    EXPECT_EQ(listed_paths(), std::vector<std::string> { "/v/old.md" });
    ASSERT_TRUE(clear_recovery_data("/v/old.md"));
    EXPECT_EQ(listed_paths(), std::vector<std::string> {});
}

// With nowhere to write (the app data folder on a full disk), saving a copy says so instead of succeeding.
TEST_F(Recovery, ACopyThatCannotBeWrittenFailsWithTheSystemsWords)
{
    // A plain file stands where the folder should be, so creating anything below it fails with
    // ENOTDIR. Unlike removed permissions, this also works when the tests run as root.
    write_text(folder(), "in the way");
    EXPECT_EQ(save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z")),
        std::unexpected(velk::files::system_error_text({ ENOTDIR, std::generic_category() })));
}

TEST_F(Recovery, ListingRemovesTheTempFileOfACopyWhoseWindowWasKilledWhileWritingIt)
{
    ASSERT_TRUE(save_recovery_data(record("/v/a.md", "2024-01-01T00:00:00.000Z")));
    // The child exits at once and is reaped, which yields the id of a process that no longer runs.
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // The temp name is a dot, the record's file name, then the process id. For a child 4031 it
    // ends in ".json.4031-1.0.tmp", and that id tells a listing whether the writer is gone.
    auto left = folder() / fmt::format(".{}.{}-1.0.tmp", recovery_file_name("/v/b.md"), child);
    write_text(left, "{\"originalPath\": \"/v/b");
    // The listing does the removal, so it has to run before the check that the file is gone.
    EXPECT_EQ(listed_paths(), std::vector<std::string> { "/v/a.md" });
    EXPECT_FALSE(fs::exists(left));
}

TEST_F(Recovery, ListsNewestFirstAndOnlyCompleteRecords)
{
    // Saved as Monday, Wednesday, Tuesday, so neither the order of saving nor its reverse matches
    // the expected list.
    ASSERT_TRUE(save_recovery_data(record("/v/monday.md", "2024-05-06T09:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/v/wednesday.md", "2024-05-08T09:00:00.000Z")));
    ASSERT_TRUE(save_recovery_data(record("/v/tuesday.md", "2024-05-07T09:00:00.000Z")));
    // An empty text is still a complete record and is listed; its early timestamp puts it last.
    ASSERT_TRUE(save_recovery_data(record("/v/empty-content.md", "2024-05-01T00:00:00.000Z", "")));
    // Saving demands less than listing: a record without a vault, or with a number as content, is
    // written without complaint and then left out of the list.
    auto no_vault = record("/v/no-vault.md", "2024-05-09T00:00:00.000Z");
    no_vault.erase("vault");
    ASSERT_TRUE(save_recovery_data(no_vault));
    ASSERT_TRUE(save_recovery_data(record("/v/number.md", "2024-05-09T00:00:00.000Z", 42)));
    // Both files hold a record with a path, vault, content and timestamp, yet neither is listed:
    // the extension has to be .json in lower case.
    write_text(folder() / "notes.txt", record("/v/txt.md", "2024-05-09").dump());
    write_text(folder() / "upper.JSON", record("/v/upper.md", "2024-05-09").dump());
    write_text(folder() / "broken.json", "{");

    EXPECT_EQ(listed_paths(),
        (std::vector<std::string> { "/v/wednesday.md", "/v/tuesday.md", "/v/monday.md", "/v/empty-content.md" }));
    // Passed over, not removed.
    EXPECT_TRUE(fs::exists(folder() / "broken.json"));
    EXPECT_TRUE(fs::exists(folder() / recovery_file_name("/v/no-vault.md", own_process_tag())));
}

TEST_F(Recovery, ARecordNeedsAnOriginalPath)
{
    // The path may be missing, of the wrong type or only whitespace, and the value may not even be
    // an object; all four get the same message.
    for (auto const& value : { json { { "vault", "/v" } }, json { { "originalPath", 42 } },
             json { { "originalPath", " \t " } }, json::array({ 1 }) }) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(save_recovery_data(value), std::unexpected(std::string("recovery data needs an originalPath")));
    }
    // Clearing a path with no copy is a success, so callers need not know whether one was saved.
    EXPECT_TRUE(clear_recovery_data("/never/saved.md"));
}

TEST_F(Recovery, CommandsAnswerThroughTheDispatcher)
{
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 1, 1);
    bind_site_file_commands(dispatcher);
    auto value = record("/v/a.md", "2024-01-01T00:00:00.000Z");
    EXPECT_EQ(dispatcher.invoke_and_wait("save_recovery_data", { { "value", value } }), json(own_process_tag()));
    // The save answered with the tag and stored it in the record, so the listed value equals the
    // input only after the tag is added.
    value["window"] = own_process_tag();
    EXPECT_EQ(dispatcher.invoke_and_wait("list_recovery_data", json::object()), json::array({ value }));
    // A command that succeeds without a value answers JSON null.
    EXPECT_EQ(dispatcher.invoke_and_wait("clear_recovery_data", { { "originalPath", "/v/a.md" }, { "window", own_process_tag() } }),
        json(nullptr));
    EXPECT_EQ(dispatcher.invoke_and_wait("list_recovery_data", json::object()), json::array());
}

TEST_F(Recovery, ARecordTheWriterRefusesFailsWithTheWritersWordsAndKeepsTheEarlierOne)
{
    ASSERT_TRUE(save_recovery_data(record("/site/a.md", "2024-01-01T00:00:00.000Z")));
    // The byte 0xFF cannot be written as JSON text. The failure has to come before the earlier
    // file is touched, or the last good copy would be lost.
    EXPECT_EQ(save_recovery_data(record("/site/a.md", "2024-01-02T00:00:00.000Z", "\xff")),
        std::unexpected(std::string("invalid UTF-8 byte at index 0: 0xFF")));
    auto records = list_recovery_data();
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front()["content"], "text");
}

namespace {

// Copies of a long note that hold only the range that changed, made on the note's bytes as last read.
class ChangedCopies : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        OpenVault::SetUp();
        // The file has a byte order mark, CRLF line ends and a character outside the 16-bit range,
        // so its bytes differ from the editor's text in three ways that shift the positions of a
        // change.
        write_text(vault / "post.md", "\xEF\xBB\xBF" "one\r\ntwo \xF0\x9F\x98\x80\r\nthree\r\n");
        // The stamp stands for exactly the bytes just written, so it must be read after the write.
        // The copies name it as their base.
        stamp = read_entry(vault, note, std::nullopt, false).value().stamp;
    }

    fs::path folder() const { return home.folder() / "recovery"; }

    // The content stays empty because the text is to be rebuilt from the base and the change. The
    // change replaces the units from "from" up to but not including "to".
    json copy(std::string const& base, json change, std::string const& timestamp = "2024-01-01T00:00:00.000Z") const
    {
        return { { "originalPath", note.string() }, { "vault", vault.string() }, { "content", "" }, { "timestamp", timestamp },
            { "base", base }, { "change", std::move(change) } };
    }

    // Sorted because a directory is read in no fixed order. The iterator throws if the folder does
    // not exist, so a test must save a copy before it calls this.
    std::vector<std::string> base_files() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(folder()))
            if (entry.path().extension() == ".base")
                names.push_back(entry.path().filename().string());
        std::ranges::sort(names);
        return names;
    }

    std::vector<std::string> listed_contents() const
    {
        std::vector<std::string> contents;
        auto records = list_recovery_data();
        for (auto const& one : records.value())
            contents.push_back(one["content"]);
        return contents;
    }

    fs::path note = vault / "post.md";
    std::string stamp;
};

}

// The copy's text comes back whole, in the editor's form, whatever happened to the note after the copy.
TEST_F(ChangedCopies, AreListedWholeFromTheBaseKeptBesideThem)
{
    // "one\ntwo 😀\nthree\n": the emoji is units 8 and 9, "three" starts at 11.
    auto saved = save_recovery_data(copy(stamp, { { "from", 11 }, { "to", 16 }, { "insert", "THREE and more" } }));
    // Positions count UTF-16 units of the editor's text. In the file's own bytes "three" would
    // start at 18: 3 for the mark, 5 for the first line and 10 for the second. The range 11 to 16
    // covers its five letters and leaves the line break.
    ASSERT_TRUE(saved) << saved.error();
    auto bases = base_files();
    ASSERT_EQ(bases.size(), 1u);
    EXPECT_EQ(mode_of(folder() / bases[0]), 0600u);

    // The note is overwritten before the listing, so the expected text can only come from the kept
    // base.
    write_text(vault / "post.md", "rewritten by another program\n");
    EXPECT_EQ(listed_contents(), std::vector<std::string> { "one\ntwo \xF0\x9F\x98\x80\nTHREE and more\n" });
    auto listed = list_recovery_data().value().at(0);
    // The listing hands out finished text, so the fields used to rebuild it are taken out of the
    // record.
    EXPECT_FALSE(listed.contains("change"));
    EXPECT_FALSE(listed.contains("baseFile"));

    // Later copies on the same base need neither the note nor a second base.
    ASSERT_TRUE(save_recovery_data(copy(stamp, { { "from", 0 }, { "to", 3 }, { "insert", "ONE" } })));
    EXPECT_EQ(base_files(), bases);
    EXPECT_EQ(listed_contents(), std::vector<std::string> { "ONE\ntwo \xF0\x9F\x98\x80\nthree\n" });
}

TEST_F(ChangedCopies, AreRefusedWhenTheNoteNoLongerHoldsTheirBase)
{
    // Equal "from" and "to" replace nothing, so this inserts at the very start. It also stores the
    // base that the check below relies on.
    ASSERT_TRUE(save_recovery_data(copy(stamp, { { "from", 0 }, { "to", 0 }, { "insert", "kept " } })));
    write_text(vault / "post.md", "saved again\n");
    // This stamp belongs to "saved again", which is overwritten before any copy was made on it.
    // Its bytes are then neither in the note nor in a kept base, so no text could be rebuilt.
    auto newer = read_entry(vault, note, std::nullopt, false).value().stamp;
    write_text(vault / "post.md", "changed by another program\n");

    EXPECT_FALSE(save_recovery_data(copy(newer, { { "from", 0 }, { "to", 0 }, { "insert", "lost " } })));
    // The refused save leaves the earlier copy and its base in place.
    EXPECT_EQ(listed_contents(), std::vector<std::string> { "kept one\ntwo \xF0\x9F\x98\x80\nthree\n" });

    struct Row {
        std::string name;
        json record;
    } const rows[] {
        { "no base", copy("", { { "from", 0 }, { "to", 0 }, { "insert", "x" } }) },
        { "a change without numbers", copy(stamp, { { "from", "0" }, { "to", 0 }, { "insert", "x" } }) },
        { "a note outside the site", [&] { auto r = copy(stamp, { { "from", 0 }, { "to", 0 }, { "insert", "x" } });
              write_text(temp / "outside.md", "one\n"); r["originalPath"] = (temp / "outside.md").string(); return r; }() },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(save_recovery_data(row.record));
    }
}

// A base is kept only while a copy of its record is made on it: a whole copy, a copy on a newer base and
// clearing the record each remove it.
TEST_F(ChangedCopies, KeepNoBaseTheirRecordNoLongerNeeds)
{
    ASSERT_TRUE(save_recovery_data(copy(stamp, { { "from", 0 }, { "to", 0 }, { "insert", "a" } })));
    ASSERT_EQ(base_files().size(), 1u);
    // A whole copy is one without a "change" key, so the null put there is erased. The "base" key
    // stays, and the base file is still removed.
    auto whole = copy(stamp, nullptr);
    whole.erase("change");
    whole["content"] = "whole text";
    ASSERT_TRUE(save_recovery_data(whole));
    EXPECT_EQ(base_files(), std::vector<std::string> {});

    // The base was removed just above, but the note still holds the same bytes, so it can be made
    // again from the note.
    ASSERT_TRUE(save_recovery_data(copy(stamp, { { "from", 0 }, { "to", 0 }, { "insert", "a" } })));
    auto first = base_files();
    write_text(vault / "post.md", "saved\n");
    auto newer = read_entry(vault, note, std::nullopt, false).value().stamp;
    // "saved" is five letters long, so position 5 lies before the line break and the result is
    // "saved again" with its line end kept.
    ASSERT_TRUE(save_recovery_data(copy(newer, { { "from", 5 }, { "to", 5 }, { "insert", " again" } })));
    auto second = base_files();
    ASSERT_EQ(second.size(), 1u);
    // The names differ, so the one file left is the base of the newer copy and not the first one
    // kept by mistake.
    EXPECT_NE(second, first);
    EXPECT_EQ(listed_contents(), std::vector<std::string> { "saved again\n" });

    ASSERT_TRUE(clear_recovery_data(note.string()));
    EXPECT_EQ(base_files(), std::vector<std::string> {});
}

// A base that is gone or holds other bytes gives no text rather than a wrong one.
TEST_F(ChangedCopies, WithABaseThatIsNotTheirsAreNotListed)
{
    ASSERT_TRUE(save_recovery_data(copy(stamp, { { "from", 0 }, { "to", 0 }, { "insert", "a" } })));
    auto base = folder() / base_files().at(0);
    // The file keeps its name and only its bytes change, so finding a base by name is not enough;
    // its contents have to match too.
    write_text(base, "other bytes");
    EXPECT_EQ(listed_contents(), std::vector<std::string> {});
    fs::remove(base);
    EXPECT_EQ(listed_contents(), std::vector<std::string> {});

    auto record = folder() / recovery_file_name(note.string(), own_process_tag());
    auto forged = json::parse(read_text(record));
    // The record is edited on disk to name a file outside the recovery folder while keeping the
    // .base ending. The listing must give no text for it.
    forged["baseFile"] = "../../../etc/passwd.base";
    write_text(record, forged.dump());
    EXPECT_EQ(listed_contents(), std::vector<std::string> {});
}
