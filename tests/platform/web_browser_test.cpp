/*
 * Opens addresses inside a made-up desktop whose only handler is a shell script that logs its
 * argument. FakeDesktop points the XDG variables at its own folder, so it has to be built before
 * open_in_browser is called. One test waits for the address to reach the log; the other leaves the
 * handler out and expects a failure.
 */
#include "platform/web_browser.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"

#include <chrono>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <thread>

using velk::platform::open_in_browser;
using velk::test::read_text;
using velk::test::ScopedEnv;
using velk::test::TempFolder;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// A desktop of the test's own: its only application is a "browser" that writes the address it was
// given to a log, and it is the default handler for http and https.
struct FakeDesktop {
    // Has to stay the first member: the ones below build their paths from it, and they are
    // destroyed before it.
    TempFolder folder;
    fs::path log = folder / "opened.log";
    ScopedEnv data_home { "XDG_DATA_HOME", (folder / "data").c_str() };
    // The system-wide directories are replaced along with the user's, so applications installed on
    // the machine cannot answer for the test.
    ScopedEnv data_dirs { "XDG_DATA_DIRS", (folder / "data").c_str() };
    ScopedEnv config_home { "XDG_CONFIG_HOME", (folder / "config").c_str() };
    ScopedEnv config_dirs { "XDG_CONFIG_DIRS", (folder / "config").c_str() };

    explicit FakeDesktop(bool with_browser)
    {
        fs::create_directories(folder / "data/applications");
        fs::create_directories(folder / "config");
        if (!with_browser)
            return;
        auto browser = folder / "browser.sh";
        // fmt fills only the braces. The %s is left for the shell's printf, and the %u in the
        // desktop entry below is the place where the launcher puts the address.
        write_text(browser, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{}'\n", log.string()));
        fs::permissions(browser, fs::perms::owner_all);
        write_text(folder / "data/applications/velk-test-browser.desktop",
            fmt::format("[Desktop Entry]\nType=Application\nName=Test browser\nExec={} %u\n"
                        "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
                browser.string()));
        write_text(folder / "config/mimeapps.list",
            "[Default Applications]\nx-scheme-handler/http=velk-test-browser.desktop\n"
            "x-scheme-handler/https=velk-test-browser.desktop\n");
    }
};

}

TEST(OpenInBrowser, HandsTheAddressToTheDefaultBrowser)
{
    FakeDesktop desktop(true);
    auto const address = "https://example.com/a%20b?q=1#top";
    ASSERT_TRUE(open_in_browser(address));
    // The script runs on its own after the call has returned. The newline ends its output, so wait
    // for that, up to about 5 seconds, and not just for the file.
    for (int i = 0; i < 500 && read_text(desktop.log).find('\n') == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(read_text(desktop.log), std::string(address) + "\n");
}

TEST(OpenInBrowser, FailsWhenNoApplicationHandlesTheAddress)
{
    FakeDesktop desktop(false);
    EXPECT_FALSE(open_in_browser("https://example.com/"));
    EXPECT_FALSE(fs::exists(desktop.log));
}
