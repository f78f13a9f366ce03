/*
 * Checks how a package manager is probed and how its failures are worded, where a site's
 * dependencies are looked for, and how tool output is tidied for display. The probes run small
 * shell scripts from a temporary folder at the front of PATH, so they do not need a real package
 * manager on the machine. That folder must be on PATH before the tool PATH is first worked out, so
 * a namespace-scope constant sets it up ahead of the tests. The dependency test uses real folders,
 * while the output test works on plain strings.
 */
#include "site/output_text.hpp"
#include "site/package_manager.hpp"
#include "site/shell_path.hpp"
#include "support/temp_folder.hpp"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace velk::site;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Fake package managers on the inherited PATH, put there before anything in this test program works out
// the tool PATH (which it does once per process).
fs::path const& fake_tools()
{
    // Both statics are initialised once, on the first call, so later calls neither rewrite the
    // scripts nor prepend to PATH again. The folder stays until the program exits, which keeps the
    // PATH entry valid while tests run.
    static TempFolder folder;
    static bool const ready = [] {
        auto add = [](char const* name, std::string_view script) {
            write_text(folder / name, script);
            fs::permissions(folder / name, fs::perms::owner_all);
        };
        add("velk-ok-pm", "#!/bin/sh\necho 9.9.9\n");
        // Standard error starts with an empty line and a line of spaces and has a further line
        // after the error. The expected message therefore shows that the first non-blank line is
        // quoted, trimmed, and the rest left out.
        add("velk-broken-pm", "#!/bin/sh\nprintf '\\n   \\n   Error: cannot find module  \\nmore\\n' >&2\nexit 1\n");
        add("velk-silent-pm", "#!/bin/sh\nexit 1\n");
        // Exits with 1 like the other failing scripts, but its text is what a Windows shell says
        // of an unknown command, so it has to be reported as not found rather than as a failed
        // start.
        add("velk-windows-pm", "#!/bin/sh\necho \"'velk-windows-pm' is not recognized as a command\" >&2\nexit 1\n");
        ::setenv("PATH", (folder.path().string() + ":" + std::getenv("PATH")).c_str(), 1);
        return true;
    }();
    (void)ready;
    return folder.path();
}

// This initialiser runs during static initialisation, before the first test can ask for the tool
// PATH.
auto const tools_on_path = fake_tools();

}

TEST(PackageManager, AvailabilityAndItsMessages)
{
    EXPECT_TRUE(package_manager_available("velk-ok-pm"));
    auto not_found = "`velk-missing-pm` was not found. The site preview runs your project's own dev server with "
                     "velk-missing-pm, the way a terminal would. If `velk-missing-pm --version` works in a terminal, "
                     "quit and reopen Velk; otherwise install Node.js and velk-missing-pm (for example with `sudo apt "
                     "install nodejs npm`, then `sudo npm install -g velk-missing-pm`), or choose another package manager in Settings → Content, then try again. Writing "
                     "and publishing work without it.";
    EXPECT_EQ(package_manager_available("velk-missing-pm").error(), not_found);
    EXPECT_EQ(package_manager_available("velk-broken-pm").error(),
        "`velk-broken-pm` is installed but did not start: Error: cannot find module");
    EXPECT_EQ(package_manager_available("velk-silent-pm").error(),
        "`velk-silent-pm --version` failed. Check that it works in a terminal in this project, then try again.");
    EXPECT_TRUE(package_manager_available("velk-windows-pm").error().starts_with("`velk-windows-pm` was not found."));
    EXPECT_TRUE(shell_path::tool_path().find(fake_tools().string()) != std::string::npos);
}

TEST(PackageManager, DependenciesAreFoundInTheSiteOrFiveFoldersUp)
{
    TempFolder temp;
    // Counting up from the site, d is three folders away, b is five and a is six, so a lies just
    // outside the search.
    auto site = temp / "a/b/c/d/e/f/site";
    fs::create_directories(site);
    EXPECT_FALSE(dependencies_installed(site));
    // Six folders up is too far.
    fs::create_directories(temp / "a/node_modules/astro");
    EXPECT_FALSE(dependencies_installed(site));
    // Three folders up, as in a workspace.
    fs::create_directories(temp / "a/b/c/d/node_modules/astro");
    EXPECT_TRUE(dependencies_installed(site));

    auto plain = temp / "plain";
    fs::create_directories(plain / "node_modules");
    // An empty node_modules is enough in the site itself, whereas the parent folders above were
    // given an astro entry in theirs.
    EXPECT_TRUE(dependencies_installed(plain)) << "a node_modules folder of its own";
    EXPECT_EQ(dependencies_missing_text("pnpm", "/s"), "Dependencies missing. Run `pnpm install` in:\n/s");
}

TEST(OutputText, EscapeSequencesAndBlankLines)
{
    EXPECT_EQ(strip_ansi("\x1b[2m14:37\x1b[22m \x1b[34m[types]\x1b[39m ok"), "14:37 [types] ok");
    EXPECT_EQ(strip_ansi("plain \t\r text"), "plain \t\r text");
    EXPECT_EQ(strip_ansi("caf\xc3\xa9 \x1b[1;31mred"), "caf\xc3\xa9 red");
    // A sequence that ends before its final letter is dropped as well, so output cut off part way
    // leaves no stray codes.
    EXPECT_EQ(strip_ansi("cut \x1b[12;"), "cut ");

    // Whitespace at the end of a line goes, including the carriage return of a CRLF, but leading
    // space stays: " two\r" becomes " two".
    auto lines = non_blank_lines("one  \n\n   \n two\r\nthree\n");
    EXPECT_EQ(lines, std::vector<std::string>({ "one", " two", "three" }));
    EXPECT_EQ(last_lines(lines, 2), " two\nthree");
    // Asking for more lines than there are gives the whole list, joined without a final line feed.
    EXPECT_EQ(last_lines(lines, 12), "one\n two\nthree");
    EXPECT_EQ(last_lines({}, 3), "");
}
