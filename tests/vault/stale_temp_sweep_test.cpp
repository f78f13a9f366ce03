#include "app/all_commands.hpp"
#include "files/process_tag.hpp"
#include "files/stale_temp_files.hpp"
#include "lib/app_context.hpp"
#include "lib/dispatcher.hpp"
#include "vault/stale_temp_sweep.hpp"
#include "vault_support.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class StaleTempSweep : public velk::test::OpenVault { };

// The tag of a window that was killed.
std::string killed_window()
{
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return fmt::format("{}-1", child);
}

}

// A kill -9 during a large save leaves a hidden temp file as large as the note. Opening the vault removes every
// such file of a window that is gone, wherever in the vault it lies, and no file of a window still saving.
TEST_F(StaleTempSweep, OpeningTheVaultRemovesTheTempFilesOfKilledSaves)
{
    auto const dead = killed_window();
    std::vector<std::string> const removed {
        fmt::format("blog/.post.md.{}.4.tmp", dead),
        fmt::format("blog/deep/er/.long.md.{}.0.tmp", dead),
        fmt::format(".velk/.config.json.{}.7.tmp", dead),
    };
    std::vector<std::string> const kept {
        fmt::format("blog/.post.md.{}.5.tmp", velk::files::own_process_tag()),
        "blog/.draft.2024.1.tmp",
        fmt::format("node_modules/pkg/.x.js.{}.1.tmp", dead),
        fmt::format("blog/post.md.{}.4.tmp", dead),
        "blog/post.md",
    };
    for (auto const& rel : removed)
        write_text(vault / rel, std::string(4096, 'x'));
    for (auto const& rel : kept)
        write_text(vault / rel, "kept");

    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 1, 1);
    velk::bind_all_commands(dispatcher);
    EXPECT_EQ(dispatcher.invoke_and_wait("remove_stale_temp_files", { { "vault", vault.string() } }), json(removed.size()));
    for (auto const& rel : removed)
        EXPECT_FALSE(fs::exists(vault / rel)) << rel;
    for (auto const& rel : kept)
        EXPECT_TRUE(fs::exists(vault / rel)) << rel;
}

TEST_F(StaleTempSweep, OnlyTheOpenProjectIsSwept)
{
    auto outside = temp / "elsewhere";
    write_text(outside / fmt::format(".a.md.{}.0.tmp", killed_window()), "x");
    EXPECT_EQ(remove_stale_temp_files(outside.string()), std::unexpected(std::string("That location is outside the open project.")));
}
