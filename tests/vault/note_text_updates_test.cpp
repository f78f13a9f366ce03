#include "vault/note_text_updates.hpp"
#include "vault/notes_index.hpp"
#include "vault_support.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class NoteTextUpdates : public velk::test::OpenVault { };

// One note of an answer: its relative path and its text, or nothing when it is named unchanged.
struct Sent {
    std::string path;
    std::string rel_path;
    std::optional<std::string> text;
    bool operator==(Sent const&) const = default;
};

struct Answer {
    std::string since;
    std::vector<Sent> notes;
};

Answer unpack(std::string_view all)
{
    Answer answer;
    while (!all.empty()) {
        auto const end = all.find('\n');
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "a line without its end";
            break;
        }
        auto const line = json::parse(all.substr(0, end));
        all.remove_prefix(end + 1);
        if (line.contains("since")) {
            answer.since = line.at("since").get<std::string>();
            EXPECT_TRUE(all.empty()) << "nothing follows the last line";
            return answer;
        }
        Sent sent { line.at("path").get<std::string>(), line.at("relPath").get<std::string>(), std::nullopt };
        if (line.contains("bytes")) {
            auto const bytes = line.at("bytes").get<std::size_t>();
            sent.text = std::string(all.substr(0, bytes));
            all.remove_prefix(std::min(bytes, all.size()));
        } else {
            EXPECT_EQ(line.at("same"), true);
        }
        answer.notes.push_back(std::move(sent));
    }
    ADD_FAILURE() << "the answer has no last line";
    return answer;
}

Answer unpack(std::vector<std::uint8_t> const& packed)
{
    return unpack(std::string_view(reinterpret_cast<char const*>(packed.data()), packed.size()));
}

Answer read(fs::path const& vault, std::optional<std::string> since, std::chrono::nanoseconds settle = std::chrono::nanoseconds(0))
{
    auto packed = read_note_texts(vault, since, settle);
    EXPECT_TRUE(packed) << packed.error();
    return packed ? unpack(*packed) : Answer {};
}

std::vector<std::pair<std::string, std::optional<std::string>>> by_rel_path(Answer const& answer)
{
    std::vector<std::pair<std::string, std::optional<std::string>>> notes;
    for (auto const& note : answer.notes)
        notes.emplace_back(note.rel_path, note.text);
    return notes;
}

}

TEST_F(NoteTextUpdates, GivesWhatReadNotesGivesWithTheTextsUnescaped)
{
    write_text(vault / "Gamma.md", "quotes \" and \\ backslashes\r\nand lines\n");
    write_text(vault / "beta.md", "\xEF\xBB\xBF" "b");
    write_text(vault / "a/b.md", "ab");
    write_text(vault / "a-b.md", "");
    write_text(vault / "Éclair.mdx", "日本語 😀");
    write_text(vault / "latin1.md", "caf\xE9");
    write_text(vault / "large.md", std::string(1'048'577, 'x'));
    write_text(vault / "node_modules/x.md", "x");

    auto const expected = read_notes(vault);
    ASSERT_TRUE(expected) << expected.error();
    std::vector<Sent> wanted;
    for (auto const& note : *expected)
        wanted.push_back(Sent { note.path, note.rel_path, note.text });
    EXPECT_EQ(read(vault, std::nullopt).notes, wanted);

    auto const outside = read_note_texts(temp / "elsewhere", std::nullopt);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error(), "No such file or directory (os error 2)");
}

TEST_F(NoteTextUpdates, NamesUnchangedTheNotesTheLatestAnswerSent)
{
    write_text(vault / "kept.md", "kept");
    write_text(vault / "edited.md", "before");
    write_text(vault / "removed.md", "removed");
    write_text(vault / "moved.md", "moved");
    auto const first = read(vault, std::nullopt);

    write_text(vault / "edited.md", "after the edit");
    fs::remove(vault / "removed.md");
    fs::rename(vault / "moved.md", vault / "new-name.md");
    write_text(vault / "added.md", "added");
    auto const second = read(vault, first.since);
    using Notes = decltype(by_rel_path(second));
    EXPECT_EQ(by_rel_path(second), (Notes {
        { "added.md", "added" }, { "edited.md", "after the edit" }, { "kept.md", std::nullopt }, { "new-name.md", "moved" } }));

    // Only the latest answer counts: an older one, or one never given, gets every text.
    for (auto const& since : { first.since, std::string("nonsense") }) {
        SCOPED_TRACE(since);
        auto const again = read(vault, since);
        EXPECT_TRUE(std::ranges::all_of(again.notes, [](Sent const& note) { return note.text.has_value(); }));
    }
}

TEST_F(NoteTextUpdates, SendsAgainAFileSavedOverWithTheSameSizeAndTimes)
{
    write_text(vault / "note.md", "one");
    struct stat before {};
    ASSERT_EQ(::stat((vault / "note.md").c_str(), &before), 0);
    auto const first = read(vault, std::nullopt);

    // An editor's save: a new file renamed over the old, same length, its modification time set back.
    write_text(vault / ".note.md.tmp", "two");
    timespec const times[2] { before.st_atim, before.st_mtim };
    ASSERT_EQ(::utimensat(AT_FDCWD, (vault / ".note.md.tmp").c_str(), times, 0), 0);
    fs::rename(vault / ".note.md.tmp", vault / "note.md");
    EXPECT_EQ(by_rel_path(read(vault, first.since)), (decltype(by_rel_path(first)) { { "note.md", "two" } }));
}

TEST_F(NoteTextUpdates, ANoteChangedMomentsBeforeItWasSentIsSentAgain)
{
    write_text(vault / "fresh.md", "just written");
    auto const first = read(vault, std::nullopt, note_settle_time);
    auto const second = read(vault, first.since, note_settle_time);
    EXPECT_EQ(by_rel_path(second), (decltype(by_rel_path(second)) { { "fresh.md", "just written" } }));
}

TEST_F(NoteTextUpdates, PiecesAddUpToTheWholeAnswerAndAReaderThatLeavesCutsItShort)
{
    for (int i = 0; i < 300; ++i)
        write_text(vault / fmt::format("n{:03}.md", i), fmt::format("note {}\n", i));
    auto const whole = read(vault, std::nullopt);
    ASSERT_EQ(whole.notes.size(), 300u);

    std::string streamed;
    auto const written = write_note_texts(vault, whole.since, [&](std::string_view piece) {
        streamed += piece;
        return true;
    }, std::chrono::nanoseconds(0));
    ASSERT_TRUE(written) << written.error();
    auto const again = unpack(streamed);
    EXPECT_EQ(again.notes.size(), 300u);
    EXPECT_TRUE(std::ranges::none_of(again.notes, [](Sent const& note) { return note.text.has_value(); }));

    // A reader gone after a few pieces: the answer stops there and is not the base of the next one.
    int pieces = 0;
    auto const left = write_note_texts(vault, again.since, [&](std::string_view) { return ++pieces < 5; },
        std::chrono::nanoseconds(0));
    ASSERT_TRUE(left) << left.error();
    EXPECT_EQ(pieces, 5);
    auto const after = read(vault, again.since);
    EXPECT_EQ(after.notes.size(), 300u);
    EXPECT_TRUE(std::ranges::all_of(after.notes, [](Sent const& note) { return note.text.has_value(); }));
}
