// Project learning benchmark: times learn_project and scan_components on a generated site, side by side in
// one run with `cat` of the files each reads (and `find` over the notes that learn_project counts).
//
//   bench_astro SITE [RUNS]
//
// Make the site first with bench/astro/make_site.py. Every figure but the first component scan is the
// median of RUNS runs after one warm-up, so all tools read from the page cache. The first scan meets an
// empty component cache; every later one in the process is a rescan of unchanged files.

#include "astro/component_scan.hpp"
#include "astro/learn_project.hpp"
#include "vault/scope.hpp"

#include "../support/bench_timing.hpp"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using velk::bench::comparison_row;
using velk::bench::median_ms;
using velk::bench::quoted;

void run_shell(std::string const& command)
{
    velk::bench::run_shell("bench_astro", command);
}

// Every regular file under `folder` whose name ends with one of `endings`, written NUL-separated to `list`.
std::size_t list_files(fs::path const& folder, std::vector<std::string_view> const& endings, std::ofstream& list)
{
    std::size_t count = 0;
    for (auto const& entry : fs::recursive_directory_iterator(folder)) {
        auto const name = entry.path().filename().string();
        if (entry.is_regular_file() && std::ranges::any_of(endings, [&](auto ending) { return name.ends_with(ending); })) {
            list << entry.path().string() << '\0';
            ++count;
        }
    }
    return count;
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_astro SITE [RUNS]\n");
        return 2;
    }
    auto const site = fs::canonical(argv[1]);
    int const runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    velk::vault::set_scope({ site, site });

    auto const scratch = fs::temp_directory_path() / fmt::format("velk-bench-astro-{}", ::getpid());
    fs::create_directories(scratch);
    auto const page_list = scratch / "pages.list";
    auto const component_list = scratch / "components.list";
    std::size_t pages = 0;
    std::size_t components = 0;
    {
        std::ofstream out(page_list, std::ios::binary);
        pages = list_files(site / "src/pages", { ".astro" }, out);
        for (auto const* config : { "astro.config.mjs", "src/content.config.ts", "src/config.ts", "package.json", "tsconfig.json" })
            out << (site / config).string() << '\0';
        std::ofstream components_out(component_list, std::ios::binary);
        components = list_files(site / "src/components", { ".astro", ".tsx", ".jsx" }, components_out);
    }

    // The first scan is the only one that reads every component: time it before anything warms the cache.
    run_shell("xargs -0 cat < " + quoted(component_list.string()) + " > /dev/null");
    auto const first_start = std::chrono::steady_clock::now();
    auto const scanned = velk::astro::scan_components(site, std::nullopt);
    auto const first_scan = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_start).count();
    auto const report = velk::astro::learn_project(site, site);
    if (!scanned || !report) {
        fmt::print(stderr, "bench_astro: {}\n", !scanned ? scanned.error() : report.error());
        return 1;
    }
    std::size_t notes = 0;
    for (auto const& collection : report->collections)
        notes += collection.folder_notes + collection.file_notes;
    fmt::print("site {}: {} notes in {} collections, {} pages ({} routes), {} components ({} listed), median of {} runs\n\n",
        site.string(), notes, report->collections.size(), pages, report->routes.size(), components, scanned->size(), runs);

    auto const cat_pages = median_ms(runs, [&] { run_shell("xargs -0 cat < " + quoted(page_list.string()) + " > /dev/null"); });
    auto const find_content = median_ms(runs, [&] { run_shell("find " + quoted((site / "src/content").string()) + " > /dev/null"); });
    auto const learn_reference = median_ms(runs, [&] {
        run_shell("find " + quoted((site / "src/content").string()) + " > /dev/null && xargs -0 cat < "
            + quoted(page_list.string()) + " > /dev/null");
    });
    auto const cat_components = median_ms(runs, [&] {
        run_shell("xargs -0 cat < " + quoted(component_list.string()) + " > /dev/null");
    });
    auto const stat_components = median_ms(runs, [&] {
        run_shell("find " + quoted((site / "src/components").string()) + " -printf '%T@ %s %p\\n' > /dev/null");
    });

    auto const learn = median_ms(runs, [&] { (void)velk::astro::learn_project(site, site); });
    auto const rescan = median_ms(runs, [&] { (void)velk::astro::scan_components(site, std::nullopt); });

    comparison_row("learn_project", learn, "find content + cat pages, configs", learn_reference);
    comparison_row("learn_project", learn, "cat pages and configs", cat_pages);
    comparison_row("learn_project", learn, "find content", find_content);
    comparison_row("scan_components, first scan", first_scan, "cat every component", cat_components);
    comparison_row("scan_components, unchanged rescan", rescan, "find -printf (stats)", stat_components);
    comparison_row("scan_components, unchanged rescan", rescan, "cat every component", cat_components);

    std::error_code error;
    fs::remove_all(scratch, error);
    return 0;
}
