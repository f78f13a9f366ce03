// Note-content benchmark: times scan_links, rewrite_links, list_tags and search_notes on a vault, with
// ripgrep searching the same notes for the same word and `xargs cat` reading them, in the same run.
//
//   bench_content VAULT [RUNS] [WORD]
//
// Make the vault with bench/vault/make_vault.py. The first run adds "bench-links/": one target note and 500
// notes that link to it, so rewrite_links has 500 notes to rewrite (it moves the target back and forth).
// Every figure is the median of RUNS runs after one warm-up, so every tool reads from the page cache.

#include "content/rewrite_links.hpp"
#include "content/scan_links.hpp"
#include "content/search_notes.hpp"
#include "content/tags.hpp"
#include "lib/folder_grant_hook.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/notes_index.hpp"

#include "../support/bench_timing.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using velk::bench::median_ms;
using velk::bench::quoted;

void run_shell(std::string const& command)
{
    // ripgrep answers 1 when it finds nothing; only a crash or a missing tool is a failure here.
    velk::bench::run_shell("bench_content", command, 1);
}

void row(std::string_view what, double ours, std::string_view tool = {}, double theirs = 0)
{
    if (tool.empty())
        fmt::print("{:<40} {:>9.1f} ms\n", what, ours);
    else
        fmt::print("{:<40} {:>9.1f} ms   {:<34} {:>9.1f} ms   ratio {:.2f}x\n", what, ours, tool, theirs, ours / theirs);
}

void write_file(fs::path const& path, std::string const& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One target note and 500 notes that link to it in the three ways a move must follow.
void add_linked_notes(fs::path const& vault)
{
    auto const folder = vault / "bench-links";
    if (fs::exists(folder / "from-499.md"))
        return;
    write_file(folder / "target.md", "---\ntitle: Target\n---\nThe note everything links to.\n");
    for (int i = 0; i < 500; ++i)
        write_file(folder / fmt::format("from-{}.md", i),
            fmt::format("---\ntitle: From {}\ntags: [links]\n---\nSee [the target](target.md), [[target]] and "
                        "[again](/bench-links/target.md#top).\n\nSome more text about the garden and the river.\n",
                i));
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_content VAULT [RUNS] [WORD]\n");
        return 2;
    }
    auto const vault = fs::canonical(argv[1]);
    int const runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    std::string const word = argc > 3 ? argv[3] : "lantern";
    add_linked_notes(vault);

    std::string home = (fs::temp_directory_path() / "velk-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    velk::vault::install_folder_grants();
    velk::grant_picked_folder(vault.string());
    if (auto opened = velk::vault::list_vault(vault, true); !opened) {
        fmt::print(stderr, "bench_content: {}\n", opened.error());
        return 1;
    }
    auto const notes = velk::vault::scan_notes(vault);
    if (!notes)
        return 1;
    auto const list_file = fs::path(home) / "notes.list";
    {
        std::ofstream out(list_file, std::ios::binary);
        for (auto const& note : *notes)
            out << note.path << '\0';
    }
    auto const links = velk::content::scan_links(vault);
    auto const hits = velk::content::search_notes(vault, word, 1'000'000);
    fmt::print("vault {}: {} notes, {} links, {} hits for \"{}\"; median of {} runs\n\n", vault.string(), notes->size(),
        links ? links->size() : 0, hits ? hits->size() : 0, word, runs);

    auto const vault_arg = nlohmann::json(vault.string()).dump();
    // velk-cmd opens the vault as the interface does (list_vault) before the command timed with it.
    auto const cmd = fmt::format("{} --grant {} list_vault {} ", quoted(VELK_CMD), quoted(vault.string()),
        quoted(fmt::format(R"({{"path":{}}})", vault_arg)));
    auto const rg = fmt::format("rg --no-config -i -c -g '*.md' -g '*.mdx' -g '*.markdown' {} {} > /dev/null", quoted(word),
        quoted(vault.string()));
    auto const rg_time = median_ms(runs, [&] { run_shell(rg); });
    auto const cat_time = median_ms(runs, [&] { run_shell("xargs -0 cat < " + quoted(list_file.string()) + " > /dev/null"); });

    auto const search = median_ms(runs, [&] { (void)velk::content::search_notes(vault, word, 50); });
    auto const search_cmd = median_ms(runs, [&] {
        run_shell(cmd + "search_notes " + quoted(fmt::format(R"({{"vault":{},"query":"{}","limit":50}})", vault_arg, word)) + " > /dev/null");
    });
    auto const scan_cmd = median_ms(runs, [&] { run_shell(cmd + "scan_notes " + quoted(fmt::format(R"({{"vault":{}}})", vault_arg)) + " > /dev/null"); });
    auto const scan_links = median_ms(runs, [&] { (void)velk::content::scan_links(vault); });
    auto const tags = median_ms(runs, [&] { (void)velk::content::list_tags(vault); });
    bool forth = true;
    std::size_t rewritten = 0;
    auto const rewrite = median_ms(runs, [&] {
        auto const from = forth ? "bench-links/target.md" : "bench-links/moved.md";
        auto const to = forth ? "bench-links/moved.md" : "bench-links/target.md";
        fs::rename(vault / from, vault / to);
        auto result = velk::content::rewrite_links(vault, from, to);
        rewritten = result ? result->changed.size() : 0;
        forth = !forth;
    });
    if (!forth) {
        fs::rename(vault / "bench-links/moved.md", vault / "bench-links/target.md");
        (void)velk::content::rewrite_links(vault, "bench-links/moved.md", "bench-links/target.md");
    }

    row("search_notes (in process)", search, "rg -i -c (whole process)", rg_time);
    row("velk-cmd search_notes (whole process)", search_cmd, "rg -i -c (whole process)", rg_time);
    row("velk-cmd scan_notes (whole process)", scan_cmd, "xargs cat (whole process)", cat_time);
    row("scan_links", scan_links, "xargs cat (whole process)", cat_time);
    row("list_tags", tags, "xargs cat (whole process)", cat_time);
    row(fmt::format("rewrite_links ({} notes rewritten)", rewritten), rewrite);

    std::error_code error;
    fs::remove_all(home, error);
    return 0;
}
