// A theme release near the size limit: an archive of under 2 MiB that unpacks to MIB MiB of new files
// (FILES files of zeros beside the package), served by a loopback release host to a site on the theme's
// older release. Runs `theme_prepare` and then `theme_apply` as the window would, and prints this
// process's peak resident memory during each, against what was resident before. Applying writes one file
// at a time, so its peak follows the largest file: MIB / FILES.
//
//   bench_theme_release [MIB] [FILES]     defaults: 390 3

#include "memory_status.hpp"
#include "net/fake_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "theme_update/apply.hpp"
#include "theme_update/archive_maker.hpp"
#include "theme_update/prepare.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

using velk::test::write_text;
namespace fs = std::filesystem;

void run(fs::path const& dir, std::string const& command)
{
    auto const full = fmt::format("cd '{}' && {} >/dev/null 2>&1", dir.string(), command);
    if (std::system(full.c_str()) != 0) {
        fmt::print(stderr, "bench_theme_release: `{}` failed\n", command);
        std::exit(1);
    }
}

std::string package(std::string const& version)
{
    return fmt::format("{{\n  \"name\": \"demo\",\n  \"version\": \"{}\",\n  \"dependencies\": {{}}\n}}\n", version);
}

}

int main(int argc, char** argv)
{
    std::uint64_t const mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 390;
    std::uint64_t const count = argc > 2 ? std::max<std::uint64_t>(1, std::strtoull(argv[2], nullptr, 10)) : 3;
    velk::test::TempFolder temp;
    velk::test::FakeServer server { velk::test::FakeServer::Tls::Yes };
    velk::test::ScopedEnv ca { "VELK_TEST_CA_FILE", server.ca_file().c_str() };
    velk::test::LoopbackDirect direct;
    velk::test::AppDataHome data;
    velk::test::ScopedEnv home { "HOME", temp.path().c_str() };
    velk::test::ScopedEnv no_global { "GIT_CONFIG_GLOBAL", "/dev/null" };

    auto const site = temp / "site";
    write_text(site / "package.json", package("1.0.0"));
    write_text(site / "scripts/update.mjs",
        fmt::format("const RELEASES_HOST = '127.0.0.1:{}';\nconst PRODUCT = 'demo';\nconst USER_PATHS = [];\n", server.port()));
    run(site, "git init -q -b main && git config user.name Site && git config user.email site@example.com && git add -A "
              "&& git commit -qm start");

    std::uint64_t const part = (mib << 20) / count;
    write_text(temp / "old.zip", velk::test::make_archive({ { "demo-1.0.0/package.json", package("1.0.0") } }));
    std::vector<velk::test::ArchiveEntry> entries { { "demo-1.1.0/package.json", package("1.1.0") } };
    for (std::uint64_t index = 0; index < count; ++index)
        entries.push_back({ fmt::format("demo-1.1.0/public/{}.bin", index), "", false, false, part });
    auto const archive = velk::test::make_archive(entries);
    write_text(temp / "new.zip", archive);
    server.set_routes({
        { "/latest?product=demo", { { "body", R"({"version": "1.1.0"})" } } },
        { "/download?product=demo", { { "file", (temp / "new.zip").string() }, { "headers", { { "X-Version", "1.1.0" } } } } },
        { "/download?product=demo&version=1.0.0",
            { { "file", (temp / "old.zip").string() }, { "headers", { { "X-Version", "1.0.0" } } } } },
    });
    velk::vault::set_scope({ fs::canonical(site), std::nullopt });
    fmt::print("a release of {} KiB unpacking to {} MiB in {} files; resident before: {} MiB\n", archive.size() / 1024,
        mib, count, velk::bench::status_mib("VmRSS"));

    auto const step = [](char const* name, auto const& work) {
        velk::bench::reset_peak();
        auto const began = std::chrono::steady_clock::now();
        auto const done = work();
        auto const took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (!done) {
            fmt::print(stderr, "bench_theme_release: {} failed: {}\n", name, done.error());
            std::exit(1);
        }
        fmt::print("{:<14} peak {:>5} MiB, resident after {:>5} MiB, {:.1f} s\n", name, velk::bench::status_mib("VmHWM"),
            velk::bench::status_mib("VmRSS"), took);
    };
    step("theme_prepare", [&] { return velk::theme_update::prepare(site.string(), std::nullopt, std::nullopt); });
    step("theme_apply", [&] { return velk::theme_update::theme_apply(site.string()); });
    if (fs::file_size(site / "public/0.bin") != part) {
        fmt::print(stderr, "bench_theme_release: the release was not written whole\n");
        return 1;
    }
    return 0;
}
