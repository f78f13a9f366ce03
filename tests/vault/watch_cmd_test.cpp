/*
 * Starts the velk-cmd program as a child process and checks the event lines it prints while it
 * watches a folder. Each test prepares a note and hands the runner a callback, which changes files
 * once the commands have answered. The parsed events and the captured error text are judged after
 * the child has ended. An unbound command skips the test before those results are asserted.
 */
#include "scope_support.hpp"
#include "watch_support.hpp"

#include <cstdio>
#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using velk::test::lists;
using velk::test::paths_of;
using velk::test::read_text;
using velk::test::shell;
using velk::test::TempFolder;
using velk::test::write_text;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct Run {
    std::vector<json> events;
    std::string errors;
};

// Runs velk-cmd with --events: opens `vault` with list_vault, watches it, runs `more` (command and JSON
// pairs), and once every command has answered calls `meanwhile`, while velk-cmd still listens.
Run watch_with_velk_cmd(TempFolder const& temp, fs::path const& vault, std::string const& more,
    std::function<void()> const& meanwhile, int answers)
{
    // Single quotes keep the shell from touching the JSON's double quotes. A value that itself
    // holds a single quote would end the quoting early, so the paths and contents passed in must
    // have none.
    auto quoted = [](json const& value) { return "'" + value.dump() + "'"; };
    auto command = fmt::format("XDG_DATA_HOME='{}' '{}' --grant '{}' --events 3 list_vault {} watch_vault {} {} 2>'{}'",
        (temp / "data").string(), VELK_CMD, vault.string(), quoted({ { "path", vault.string() } }),
        quoted({ { "vault", vault.string() } }), more, (temp / "stderr").string());
    Run run;
    FILE* out = ::popen(command.c_str(), "r");
    if (!out)
        return run;
    char line[1 << 16];
    // Counts the lines that are not events. list_vault and watch_vault give the 2 added to
    // `answers`, so with one extra command `meanwhile` runs at the third such line, when the watch
    // is already in place.
    int answered = 0;
    bool done = false;
    while (std::fgets(line, sizeof line, out)) {
        std::string text = line;
        // The prefix is 20 characters long, so the JSON payload starts at index 20.
        if (text.starts_with("event vault-changed "))
            run.events.push_back(json::parse(text.substr(20)));
        else if (++answered == answers + 2 && !done) {
            done = true;
            meanwhile();
        }
    }
    ::pclose(out);
    // Read only after pclose has waited for the child, so the file is complete.
    run.errors = read_text(temp / "stderr");
    return run;
}

bool unbound(Run const& run)
{
    return run.errors.find("is not available in this version") != std::string::npos;
}

}

TEST(WatchCommandLine, PrintsAnOutsideChangeAsAnEventLine)
{
    velk::test::TempFolder temp;
    auto vault = temp / "site";
    write_text(vault / "note.md", "one\n");
    auto run = watch_with_velk_cmd(temp, vault, "", [&] { ASSERT_TRUE(shell(vault, "sed -i s/one/two/ note.md")); }, 0);
    if (unbound(run))
        GTEST_SKIP() << "watch_vault is not bound in velk-cmd yet: " << run.errors;
    ASSERT_EQ(run.errors, "");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_TRUE(lists(run.events[0]["changed"], vault / "note.md")) << run.events[0].dump();
}

TEST(WatchCommandLine, WriteNoteStaysSilent)
{
    velk::test::TempFolder temp;
    auto vault = temp / "site";
    write_text(vault / "note.md", "one\n");
    auto save = fmt::format("write_note '{}'",
        json({ { "vault", vault.string() }, { "path", (vault / "note.md").string() }, { "content", "two\n" } }).dump());
    // other.md shows that the watch does report, so the absence of note.md from the events means
    // something.
    auto run = watch_with_velk_cmd(temp, vault, save, [&] { write_text(vault / "other.md", "x"); }, 1);
    if (unbound(run))
        GTEST_SKIP() << "watch_vault or write_note is not bound in velk-cmd yet: " << run.errors;
    ASSERT_EQ(run.errors, "");
    // Without this check a write that never happened would also pass as silent.
    ASSERT_EQ(read_text(vault / "note.md"), "two\n");
    std::vector<std::string> all;
    for (auto const& event : run.events) {
        auto paths = paths_of(event);
        all.insert(all.end(), paths.begin(), paths.end());
    }
    EXPECT_EQ(all, std::vector<std::string> { (vault / "other.md").string() });
}
