/*
 * Checks how the PATH for running tools is put together from the login shell, the inherited PATH
 * and tool folders under the home folder. The first tests cover the separate steps: cutting the
 * PATH out of shell output, matching an nvm alias to an installed version, and listing nvm's bin
 * folders. The later ones start real shells, with HOME, SHELL and PATH replaced by scoped objects
 * that restore them afterwards. Those objects must exist before the calls that read the variables
 * and outlive them.
 */
#include "platform/child_process.hpp"
#include "site/shell_path.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace velk::site::shell_path;
using velk::test::ScopedEnv;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

void make_executable(fs::path const& file, std::string_view text)
{
    write_text(file, text);
    fs::permissions(file, fs::perms::owner_all);
}

// Builds output as the parser expects it: marker, path and marker, each on its own line. Nothing
// precedes the first marker or follows the last, so a test can put other text right up against
// them.
std::string marker(std::string_view path)
{
    return std::string(PATH_MARKER) + "\n" + std::string(path) + "\n" + std::string(PATH_MARKER);
}

}

TEST(ShellPath, MarkerPathTakesOnlyWhatLiesBetweenTheMarkers)
{
    EXPECT_EQ(marker_path("Welcome back!\n" + marker("/a:/b") + "\nbye"), "/a:/b");
    EXPECT_EQ(marker_path(" \t" + marker("  /x  ")), "/x");
    // An opening marker without a closing one gives nothing, so output cut off half way is not
    // taken for a PATH.
    EXPECT_EQ(marker_path(std::string(PATH_MARKER) + "/only/one"), std::nullopt);
    // Only whitespace between the markers counts as no PATH at all, not as an empty one.
    EXPECT_EQ(marker_path(marker(" \n ")), std::nullopt);
    EXPECT_EQ(marker_path("no markers at all"), std::nullopt);
    // The bytes pass through as they are.
    EXPECT_EQ(marker_path(marker("/caf\xe9")), "/caf\xe9");
}

TEST(ShellPath, NvmAliasesPickTheHighestMatchingVersion)
{
    // The highest version is neither first nor last, so taking either end of the list would fail.
    // 20.11.1 against 20.9.0 also needs a comparison by number, since as text "9" sorts after
    // "11".
    std::vector<NodeVersion> versions { { 18, 20, 4 }, { 20, 11, 1 }, { 20, 9, 0 } };
    struct Case {
        std::string_view alias;
        std::optional<NodeVersion> expected;
    };
    // An alias is matched part by part: "20" fits both 20.11.1 and 20.9.0 and yields the higher,
    // while "v20.9" fits only 20.9.0. A leading "v" and surrounding whitespace are ignored. A
    // major version that is not installed, or a fourth part, matches nothing.
    for (auto const& [alias, expected] : std::initializer_list<Case> {
             { "20", NodeVersion { 20, 11, 1 } },
             { "v20.9", NodeVersion { 20, 9, 0 } },
             { " 18\n", NodeVersion { 18, 20, 4 } },
             { "20.11.1", NodeVersion { 20, 11, 1 } },
             { "node", NodeVersion { 20, 11, 1 } },
             { "stable", NodeVersion { 20, 11, 1 } },
             { "lts/iron", std::nullopt },
             { "system", std::nullopt },
             { "", std::nullopt },
             { "22", std::nullopt },
             { "20.11.1.0", std::nullopt },
         })
        EXPECT_EQ(nvm_alias_match(alias, versions), expected) << alias;
    EXPECT_EQ(nvm_alias_match("node", {}), std::nullopt);
}

TEST(ShellPath, NvmBinsAreTheDefaultVersionThenTheHighest)
{
    TempFolder home;
    for (auto version : { "v18.20.4", "v20.11.1", "v20.9.0" })
        fs::create_directories(home / ".nvm/versions/node" / version / "bin");
    // Not versions: no "bin", no leading "v", a non-number.
    fs::create_directories(home / ".nvm/versions/node/v22.0.0");
    // 22, 23 and 24 are all above the real versions, so accepting any of these folders would
    // change the results below.
    fs::create_directories(home / ".nvm/versions/node/23.0.0/bin");
    fs::create_directories(home / ".nvm/versions/node/v24.x.0/bin");
    auto bin = [&](char const* version) { return home / ".nvm/versions/node" / version / "bin"; };

    EXPECT_EQ(nvm_bins(home.path()), std::vector<fs::path>({ bin("v20.11.1") })) << "no alias file";
    write_text(home / ".nvm/alias/default", "20\n");
    // The default and the highest are added independently, so the same folder is listed twice when
    // they coincide.
    EXPECT_EQ(nvm_bins(home.path()), std::vector<fs::path>({ bin("v20.11.1"), bin("v20.11.1") }));
    write_text(home / ".nvm/alias/default", "18");
    EXPECT_EQ(nvm_bins(home.path()), std::vector<fs::path>({ bin("v18.20.4"), bin("v20.11.1") }));
    write_text(home / ".nvm/alias/default", "lts/iron");
    // An alias that matches no installed version adds no entry, and the highest version still
    // follows.
    EXPECT_EQ(nvm_bins(home.path()), std::vector<fs::path>({ bin("v20.11.1") }));
}

TEST(ShellPath, TheLoginShellsPathComesFirstWithoutItsBanner)
{
    TempFolder home;
    fs::create_directories(home / "pm-bin");
    make_executable(home / "pm-bin/fake-pm", "#!/bin/sh\necho 1.0.0\n");
    // A profile that greets the user on standard output and prepends the package manager's folder.
    write_text(home / ".bash_profile", "echo 'Good afternoon! Today is a fine day:'\necho '/banner/bin:/more'\n"
                                       "export PATH=\"$HOME/pm-bin:$PATH\"\n");
    fs::create_directories(home / ".local/bin");
    fs::create_directories(home / ".nvm/versions/node/v20.11.1/bin");
    // The path exists but is a regular file, so a check for mere existence would let it through.
    write_text(home / ".volta/bin", "a file, not a folder");
    ScopedEnv home_env("HOME", home.path().c_str());
    // Bash reads .bash_profile from HOME when it runs as a login shell, so the profile above takes
    // effect only with both variables set.
    ScopedEnv shell_env("SHELL", "/bin/bash");
    // /usr/bin and pm-bin appear with a trailing slash as well as without one, the plain pm-bin
    // coming from the profile. Each should end up in the result once, in the plain spelling, and
    // the relative entry should be kept.
    auto inherited = "/usr/bin:/bin:/usr/bin/:" + (home / "pm-bin").string() + "/:relative/bin";
    ScopedEnv path_env("PATH", inherited.c_str());

    auto shell_path = login_shell_path();
    ASSERT_TRUE(shell_path);
    EXPECT_TRUE(shell_path->starts_with((home / "pm-bin").string() + ":")) << *shell_path;

    // The system's profile may add folders of its own; ours keep their places around them.
    auto path = resolve();
    EXPECT_EQ(path.find("banner"), std::string::npos) << path;
    std::vector<std::string> entries;
    // Splits at the colons. For "/a:/b", of length 5, the first entry ends at 2 and the second
    // starts at 3; no colon is left, so its end becomes 5, and start moves to 6, which ends the
    // loop.
    for (std::size_t start = 0; start <= path.size();) {
        auto end = std::min(path.find(':', start), path.size());
        entries.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    // An absent entry yields the size of the list, so it compares as later than any entry that is
    // present.
    auto at = [&](std::string const& entry) { return std::ranges::find(entries, entry) - entries.begin(); };
    EXPECT_EQ(entries.front(), (home / "pm-bin").string()) << path;
    EXPECT_EQ(std::ranges::count(entries, "/usr/bin"), 1) << path;
    EXPECT_EQ(std::ranges::count(entries, "/usr/bin/"), 0) << path;
    EXPECT_EQ(std::ranges::count(entries, (home / "pm-bin").string() + "/"), 0) << path;
    EXPECT_LT(at("relative/bin"), at((home / ".local/bin").string())) << path;
    EXPECT_EQ(entries.back(), (home / ".nvm/versions/node/v20.11.1/bin").string()) << path;
    EXPECT_EQ(path.find(".volta"), std::string::npos) << "a file is not a tool folder: " << path;
}

TEST(ShellPath, ASilentOrSlowShellIsLeftOutAndItsGroupKilled)
{
    TempFolder temp;
    auto pid_file = temp / "pid";
    // The script stores its own process id, prints only the opening marker and then turns into
    // sleep. Because exec keeps the process id, the stored number still names the running process,
    // and the group check below relies on it being the group's id too.
    make_executable(temp / "slow-shell", "#!/bin/sh\necho $$ > '" + pid_file.string() + "'\necho " + std::string(PATH_MARKER)
            + "\nexec sleep 30\n");
    {
        ScopedEnv shell_env("SHELL", (temp / "slow-shell").c_str());
        auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(login_shell_path(300ms), std::nullopt);
        // Two seconds leaves room for a loaded machine yet is far below the 30 the shell sleeps,
        // so passing means the wait was cut short.
        EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
        auto pid = std::stoi(velk::test::read_text(pid_file));
        bool gone = false;
        // Signal 0 delivers nothing and only asks whether the group still exists. A killed process
        // can linger until it is reaped, so the check repeats up to 100 times, 20 ms apart, for
        // about two seconds.
        for (int i = 0; i < 100 && !gone; ++i) {
            gone = !velk::platform::signal_group(pid, 0);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(gone) << "the shell's group should have been killed";
    }
    // A shell that cannot start gives nothing; so does a relative SHELL that names nothing usable.
    ScopedEnv missing("SHELL", (temp / "no-such-shell").c_str());
    EXPECT_EQ(login_shell_path(), std::nullopt);
}
