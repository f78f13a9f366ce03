// Vault benchmark: times list_vault, scan_notes and read_notes on a generated vault, side by side in
// one run with `find` over the same folder (for the listing) and `cat` of every note (for the reads).
//
//   bench_vault VAULT [RUNS]
//
// Make the vault first with bench/vault/make_vault.py. Every figure is the median of RUNS runs after one
// warm-up, so all tools read from the page cache.

#include "lib/folder_grant_hook.hpp"
#include "vault/grants.hpp"
#include "vault/list_vault.hpp"
#include "vault/notes_index.hpp"
#include "vault/scope.hpp"

#include "../support/bench_timing.hpp"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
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

using velk::bench::comparison_row;
using velk::bench::median_ms;
using velk::bench::quoted;

void run_shell(std::string const& command)
{
    velk::bench::run_shell("bench_vault", command);
}

}

int main(int argc, char** argv)
{
    if (argc < 2) {
        fmt::print(stderr, "usage: bench_vault VAULT [RUNS]\n");
        return 2;
    }
    auto const vault = fs::canonical(argv[1]);
    int const runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;

    // A private app data folder, so the benchmark grants nothing in the user's own.
    std::string home = (fs::temp_directory_path() / "velk-bench-XXXXXX").string();
    if (!::mkdtemp(home.data()))
        return 1;
    ::setenv("XDG_DATA_HOME", home.c_str(), 1);
    velk::vault::install_folder_grants();
    velk::grant_picked_folder(vault.string());
    if (auto opened = velk::vault::list_vault(vault, true); !opened) {
        fmt::print(stderr, "bench_vault: {}\n", opened.error());
        return 1;
    }

    auto const texts = velk::vault::read_notes(vault);
    auto const notes = velk::vault::scan_notes(vault);
    if (!texts || !notes)
        return 1;
    auto const list_file = fs::path(home) / "notes.list";
    {
        std::ofstream out(list_file, std::ios::binary);
        for (auto const& note : *notes)
            out << note.path << '\0';
    }
    std::size_t bytes = 0;
    for (auto const& note : *texts)
        bytes += note.text.size();
    fmt::print("vault {}: {} notes ({} read, {:.1f} MB), median of {} runs\n\n", vault.string(), notes->size(), texts->size(),
        static_cast<double>(bytes) / 1e6, runs);

    auto const cat_all = median_ms(runs, [&] { run_shell("xargs -0 cat < " + quoted(list_file.string()) + " > /dev/null"); });
    auto const find_all = median_ms(runs, [&] { run_shell("find " + quoted(vault.string()) + " > /dev/null"); });
    auto const find_stat = median_ms(runs, [&] {
        run_shell("find " + quoted(vault.string()) + " -printf '%T@ %y %p\\n' > /dev/null");
    });

    // The floor of any reader: open, read and close every note on one thread, nothing else.
    auto const raw_read = median_ms(runs, [&] {
        std::vector<char> buffer(1 << 16);
        for (auto const& note : *notes) {
            int const fd = ::open(note.path.c_str(), O_RDONLY | O_CLOEXEC);
            while (fd >= 0 && ::read(fd, buffer.data(), buffer.size()) > 0) { }
            if (fd >= 0)
                ::close(fd);
        }
    });

    auto const list = median_ms(runs, [&] { (void)velk::vault::list_vault(vault, true); });
    auto const list_json = median_ms(runs, [&] { (void)nlohmann::json(*velk::vault::list_vault(vault, true)).dump(); });
    auto const scan = median_ms(runs, [&] { (void)velk::vault::scan_notes(vault); });
    auto const scan_json = median_ms(runs, [&] { (void)nlohmann::json(*velk::vault::scan_notes(vault)).dump(); });
    auto const read = median_ms(runs, [&] { (void)velk::vault::read_notes(vault); });
    auto const read_json = median_ms(runs, [&] { (void)nlohmann::json(*velk::vault::read_notes(vault)).dump(); });

    comparison_row("list_vault", list, "find", find_all);
    comparison_row("list_vault", list, "find -printf (stats)", find_stat);
    comparison_row("list_vault + JSON text", list_json, "find -printf (stats)", find_stat);
    comparison_row("scan_notes", scan, "xargs cat (every note)", cat_all);
    comparison_row("scan_notes + JSON text", scan_json, "xargs cat (every note)", cat_all);
    comparison_row("read_notes", read, "xargs cat (every note)", cat_all);
    comparison_row("read_notes + JSON text", read_json, "xargs cat (every note)", cat_all);
    comparison_row("scan_notes", scan, "open+read+close, 1 thread", raw_read);
    comparison_row("read_notes", read, "open+read+close, 1 thread", raw_read);

    std::error_code error;
    fs::remove_all(home, error);
    return 0;
}
