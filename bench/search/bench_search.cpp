// Search benchmark: search_notes and the replace dialog's text reads (read_note_texts, every text and only
// the changed ones) on a site, beside ripgrep finding the same word in the same notes and `cat` reading them,
// in the same run. search_notes is timed in this process and through velk-cmd (a whole process, as rg is,
// which first opens the site by listing it, timed alone beside).
//
//   bench_search SITE [RUNS] [WORD]
//
// Make a site with bench/search/make_docs_site.py (documentation-sized) or bench/vault/make_vault.py. Every
// figure is the median of RUNS runs after one warm-up, so all tools read from the page cache.

#include "content/search_notes.hpp"
#include "lib/folder_grant_hook.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/note_text_updates.hpp"
#include "vault/notes_index.hpp"
#include "vault/scope.hpp"

#include "../support/bench_timing.hpp"

#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

using velk::bench::comparison_row;
using velk::bench::median_ms;
using velk::bench::quoted;

void run_shell(std::string const& command) { velk::bench::run_shell("bench_search", command, 1); }

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_search SITE [RUNS] [WORD]\n");
        return 2;
    }
    auto const site = fs::canonical(argv[1]);
    int const runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;
    std::string const word = argc > 3 ? argv[3] : "getStaticPaths";

    std::string home = (fs::temp_directory_path() / "velk-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    velk::vault::install_folder_grants();
    velk::grant_picked_folder(site.string());
    if (auto opened = velk::vault::list_vault(site, true); !opened) {
        fmt::print(stderr, "bench_search: {}\n", opened.error());
        return 1;
    }
    auto const texts = velk::vault::read_notes(site);
    auto const hits = velk::content::search_notes(site, word, 1'000'000);
    if (!texts || !hits)
        return 1;
    auto const list_file = fs::path(home) / "notes.list";
    std::size_t bytes = 0;
    {
        std::ofstream out(list_file, std::ios::binary);
        for (auto const& note : *texts) {
            out << note.path << '\0';
            bytes += note.text.size();
        }
    }
    fmt::print("site {}: {} notes, {:.1f} MB; {} hits for \"{}\"; median of {} runs\n\n", site.string(), texts->size(),
        static_cast<double>(bytes) / 1e6, hits->size(), word, runs);

    auto const site_arg = nlohmann::json(site.string()).dump();
    auto const rg = fmt::format("rg --no-config -i -c -g '*.md' -g '*.mdx' -g '*.markdown' -- {} {} > /dev/null", quoted(word),
        quoted(site.string()));
    // velk-cmd opens the site as the interface does (list_vault) before the search timed with it.
    auto const cmd = fmt::format("{} --grant {} list_vault {} search_notes {} > /dev/null", quoted(VELK_CMD), quoted(site.string()),
        quoted(fmt::format(R"({{"path":{}}})", site_arg)), quoted(fmt::format(R"({{"vault":{},"query":{},"limit":100}})", site_arg,
            nlohmann::json(word).dump())));
    // Opening the site is all velk-cmd does before the search: its share of the whole process.
    auto const open_cmd = fmt::format("{} --grant {} list_vault {} > /dev/null", quoted(VELK_CMD), quoted(site.string()),
        quoted(fmt::format(R"({{"path":{}}})", site_arg)));
    auto const cat = "xargs -0 cat < " + quoted(list_file.string()) + " > /dev/null";

    auto const rg_time = median_ms(runs, [&] { run_shell(rg); });
    auto const cat_time = median_ms(runs, [&] { run_shell(cat); });
    auto const search = median_ms(runs, [&] { (void)velk::content::search_notes(site, word, 100); });
    auto const search_cmd = median_ms(runs, [&] { run_shell(cmd); });
    auto const open_only = median_ms(runs, [&] { run_shell(open_cmd); });
    std::optional<std::string> since;
    auto const full = median_ms(runs, [&] { (void)velk::vault::read_note_texts(site, std::nullopt); });
    auto const delta = median_ms(runs, [&] {
        auto packed = velk::vault::read_note_texts(site, since);
        if (packed) {
            // The answer's last line names it.
            auto const all = std::string_view(reinterpret_cast<char const*>(packed->data()), packed->size() - 1);
            since = nlohmann::json::parse(all.substr(all.rfind('\n') + 1)).at("since").get<std::string>();
        }
    });

    comparison_row("search_notes (in process)", search, "rg -i -c (whole process)", rg_time);
    comparison_row("velk-cmd search_notes (whole process)", search_cmd, "rg -i -c (whole process)", rg_time);
    comparison_row("  of it velk-cmd opening the site", open_only, "rg -i -c (whole process)", rg_time);
    comparison_row("read_note_texts, every text", full, "xargs cat (whole process)", cat_time);
    comparison_row("read_note_texts, none changed", delta, "xargs cat (whole process)", cat_time);
    fs::remove_all(home);
    return 0;
}
