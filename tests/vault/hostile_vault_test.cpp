/*
 * Runs the three walks over a whole vault (listing, scanning frontmatter, reading texts) against
 * folders laid out to make them loop, block, swell or wander outside. Two fixtures build these
 * layouts on top of OpenVault, and the tests judge each walk by the names, counts and sizes it
 * returns. One test sends the same three commands through the command-line tool in a child
 * process, where a crash shows up as a failed status instead of ending the test program.
 */
#include "vault/notes_index.hpp"
#include "vault_support.hpp"

#include <array>
#include <cstdio>
#include <fmt/format.h>
#include <map>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Nine levels of ten aliases: 10^9 strings if anything expanded it.
std::string billion_laughs()
{
    // The title is ordinary, yet the scan expects an empty object for this note: a block that goes
    // over the limit is dropped as a whole, not in part.
    std::string yaml = "---\ntitle: Bomb\na0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 9; ++level) {
        yaml += "a" + std::to_string(level) + ": &a" + std::to_string(level) + " [";
        for (int i = 0; i < 10; ++i)
            yaml += (i ? ", *a" : "*a") + std::to_string(level - 1);
        yaml += "]\n";
    }
    return yaml + "---\nbody\n";
}

// A vault holding what a hostile archive could hold: a YAML bomb, nesting past every limit, a link
// loop, links to a folder and a note outside the vault, a FIFO named like a note, and a 2 MB note
// that opens a block it never closes.
class HostileVault : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        OpenVault::SetUp();
        write_text(vault / "bomb.md", billion_laughs());
        write_text(vault / "deep.md", "---\na: " + std::string(50'000, '[') + "\n---\n");
        write_text(vault / "nested/ok.md", "---\ntitle: Fine\n---\n");
        // `loop` leads back to its own folder and `up` to the vault's root, so a walk that
        // followed every link would never end.
        fs::create_directory_symlink(vault / "nested", vault / "nested/loop");
        fs::create_directory_symlink(vault, vault / "nested/up");
        write_text(temp / "outside/secret.md", "---\ntitle: Secret\n---\n");
        // The folder's name and the note's title supply the two words that mentions_outside
        // searches for.
        fs::create_directory_symlink(temp / "outside", vault / "escape");
        fs::create_symlink(temp / "outside/secret.md", vault / "secret-link.md");
        // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
        ASSERT_EQ(::mkfifo((vault / "pipe.md").c_str(), 0600), 0);
        write_text(vault / "huge.md", "---\ntitle: Huge\n" + std::string(2'000'000, 'x'));
        write_text(vault / ".md", "---\ntitle: Dot\n" + std::string(2'000'000, 'x'));
    }

    // Searches the whole dumped text, so either word counts wherever it appears. No path or title
    // inside the vault may contain them.
    static bool mentions_outside(json const& value)
    {
        return value.dump().find("outside") != std::string::npos || value.dump().find("Secret") != std::string::npos;
    }
};

}

TEST_F(HostileVault, ListingStaysInsideAndEnds)
{
    auto const listed = list_vault(vault, true);
    ASSERT_TRUE(listed) << listed.error();
    json const tree = *listed;
    EXPECT_FALSE(mentions_outside(tree)) << tree.dump();
    std::vector<std::string> names;
    for (auto const& node : tree)
        names.push_back(node["name"]);
    std::ranges::sort(names);
    // Both links to the outside are missing even though the links themselves lie in the vault. The
    // FIFO does appear, as a name only.
    EXPECT_EQ(names, (std::vector<std::string> { ".md", "bomb.md", "deep.md", "huge.md", "nested", "pipe.md" }));
    for (auto const& node : tree) {
        if (node["name"] == "nested") {
            EXPECT_EQ(node["children"].size(), 1u) << "the links onto ancestors are left out: " << node.dump();
        }
    }
}

TEST_F(HostileVault, ScanReadsBombsAsEmptyAndStaysInside)
{
    auto const notes = scan_notes(vault);
    ASSERT_TRUE(notes) << notes.error();
    std::map<std::string, json> by_path;
    for (auto const& note : *notes)
        by_path[note.rel_path] = note.frontmatter;
    // Comparing whole maps also rules out extra notes: the FIFO and `.md` must not be scanned,
    // while the unclosed 2 MB note is present but empty.
    EXPECT_EQ(by_path, (std::map<std::string, json> { { "bomb.md", json::object() }, { "deep.md", json::object() },
                           { "huge.md", json::object() }, { "nested/ok.md", json { { "title", "Fine" } } } }));
}

// A hundred copies of a note whose aliases expand it a thousandfold: the scan answers quickly and small.
TEST_F(HostileVault, CopiesOfAnAliasHeavyNoteDoNotAddUp)
{
    std::string note = "---\ntext: &t " + std::string(7000, 'x') + "\ncopies: [";
    for (int i = 0; i < 2280; ++i)
        note += i ? ",*t" : "*t";
    note += "]\ntitle: Copy\n---\nbody\n";
    for (int i = 0; i < 100; ++i)
        write_text(vault / "copies" / ("c" + std::to_string(i) + ".md"), note);
    auto const notes = scan_notes(vault);
    ASSERT_TRUE(notes) << notes.error();
    // A single expanded copy would hold about 16 MB, twice this limit, and a hundred would come to
    // 1.6 GB. One note slipping through is enough to fail.
    EXPECT_LT(json(*notes).dump().size(), 8'000'000u);
}

TEST_F(HostileVault, ReadNotesStaysInside)
{
    auto const texts = read_notes(vault);
    ASSERT_TRUE(texts) << texts.error();
    std::vector<std::string> paths;
    for (auto const& note : *texts) {
        paths.push_back(note.rel_path);
        EXPECT_EQ(note.text.find("Secret"), std::string::npos);
    }
    // Not sorted first, so the order is checked too. The unclosed 2 MB note, which the scan does
    // report, is left out here.
    EXPECT_EQ(paths, (std::vector<std::string> { "bomb.md", "deep.md", "nested/ok.md" }));
}

TEST_F(HostileVault, TheCommandLineToolLivesThroughIt)
{
    // Points the tool at the test's own data folder and grants it the vault. Error output is
    // merged in, so a stray message breaks the parsing or the line count below. The single quotes
    // protect the JSON's double quotes from the shell.
    auto const command = fmt::format("XDG_DATA_HOME='{}' '{}' --grant '{}' list_vault '{}' scan_notes '{}' read_notes '{}' 2>&1",
        home.folder().parent_path().string(), VELK_CMD, vault.string(), json { { "path", vault.string() }, { "includeHidden", true } }.dump(),
        json { { "vault", vault.string() } }.dump(), json { { "vault", vault.string() } }.dump());
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 65536> buffer {};
    // Reads to the end before pclose, since a child facing a full pipe would wait forever.
    while (auto const got = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), got);
    auto const status = ::pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status)) << output.substr(0, 2000);
    EXPECT_EQ(WEXITSTATUS(status), 0) << output.substr(0, 2000);
    std::vector<json> lines;
    std::size_t start = 0;
    while (start < output.size()) {
        auto const end = output.find('\n', start);
        // Without a final line feed `end` is npos; the length is then far too large, and substr
        // cuts it to what is left.
        lines.push_back(json::parse(output.substr(start, end - start)));
        start = end == std::string::npos ? output.size() : end + 1;
    }
    // One line of JSON per command, in the order given. Fatal, because the checks below index into
    // the list; their counts, four scanned and three read, match the tests that call the functions
    // directly.
    ASSERT_EQ(lines.size(), 3u);
    for (auto const& line : lines)
        EXPECT_FALSE(mentions_outside(line));
    EXPECT_EQ(lines[1].size(), 4u);
    EXPECT_EQ(lines[2].size(), 3u);
}

namespace {

// Counts a node and everything below it; notes carry no `children`, which ends the recursion.
std::size_t count_nodes(json const& nodes)
{
    std::size_t count = 0;
    for (auto const& node : nodes)
        count += 1 + (node.contains("children") ? count_nodes(node["children"]) : 0);
    return count;
}

// Twelve folders, each holding a note and two links to the next: 2^12 paths lead to the last one
// if every link is followed each time it is met.
class LinkFanOut : public velk::test::OpenVault {
protected:
    static constexpr int levels = 12;

    void SetUp() override
    {
        OpenVault::SetUp();
        for (int level = 0; level < levels; ++level) {
            auto const folder = vault / fmt::format("f{}", level);
            write_text(folder / "note.md", "---\ntitle: Note\n---\n");
            if (level + 1 < levels) {
                // The target folder is only made in the next round. A symbolic link may be created
                // before its target exists.
                fs::create_directory_symlink(vault / fmt::format("f{}", level + 1), folder / "left");
                fs::create_directory_symlink(vault / fmt::format("f{}", level + 1), folder / "right");
            }
        }
    }
};

}

TEST_F(LinkFanOut, EveryWalkEntersAFolderThroughLinksOnce)
{
    auto const listed = list_vault(vault, true);
    ASSERT_TRUE(listed) << listed.error();
    // Each folder listed once where it is and at most once more through a link, with its note.
    EXPECT_LE(count_nodes(json(*listed)), std::size_t(4 * levels));

    auto const notes = scan_notes(vault);
    ASSERT_TRUE(notes) << notes.error();
    // Twelve notes are found in their real folders, and each folder may be entered once more
    // through a link, which makes 24 at most.
    EXPECT_GE(notes->size(), std::size_t(levels));
    EXPECT_LE(notes->size(), std::size_t(2 * levels));
    auto const texts = read_notes(vault);
    ASSERT_TRUE(texts) << texts.error();
    EXPECT_EQ(texts->size(), notes->size());
}
