#pragma once

#include "archive_maker.hpp"
#include "net/fake_server.hpp"
#include "site/git_support.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_folder.hpp"
#include "theme_update/unzip.hpp"
#include "vault/scope.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <set>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

// A site in a real git repository, built on a theme whose releases a loopback release host serves: the
// site's own files are the older release's plus its update script, and the host offers the newer release
// as the latest with the older one as the base. git reads only the test's own configuration.
namespace velk::test {

enum class Layout {
    // The site is the repository's top folder.
    Top,
    // The site is the folder "site" inside the repository, beside files of the repository's own.
    SubFolder,
};

// Every file below `folder` by its "/"-separated relative path, git's folder left out.
inline theme_update::FileMap read_tree(std::filesystem::path const& folder)
{
    theme_update::FileMap files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder); it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && !it->is_symlink())
            files[std::filesystem::relative(it->path(), folder).generic_string()] = read_text(it->path());
    }
    return files;
}

// The folders below `folder`, git's left out, by relative path.
inline std::set<std::string> read_folders(std::filesystem::path const& folder)
{
    std::set<std::string> folders;
    for (auto it = std::filesystem::recursive_directory_iterator(folder); it != std::filesystem::recursive_directory_iterator(); ++it) {
        if (it->path().filename() == ".git")
            it.disable_recursion_pending();
        else if (it->is_directory() && !it->is_symlink())
            folders.insert(std::filesystem::relative(it->path(), folder).generic_string());
    }
    return folders;
}

// A release as a release host serves it: every file under one top folder.
inline std::string release_archive(theme_update::FileMap const& files, std::string const& top)
{
    std::vector<ArchiveEntry> entries;
    for (auto const& [path, content] : files)
        entries.push_back({ top + "/" + path, content });
    return make_archive(entries);
}

// The small theme "demo": 1.0.0 and 1.1.0 change a component on its first line, update a layout and the
// package, add a page in a new folder and a file in another, and drop one file.
inline theme_update::FileMap demo_release(std::string const& version)
{
    if (version == "1.0.0")
        return {
            { "package.json", "{\n  \"name\": \"demo\",\n  \"version\": \"1.0.0\",\n  \"dependencies\": {\n    \"astro\": \"5.0.0\"\n  }\n}\n" },
            { "src/components/Header.astro", "one\ntwo\nthree\nfour\nfive\n" },
            { "src/layouts/Base.astro", "base\n" },
            { "src/old.txt", "old\n" },
        };
    return {
        { "package.json", "{\n  \"name\": \"demo\",\n  \"version\": \"1.1.0\",\n  \"dependencies\": {\n    \"astro\": \"5.1.0\"\n  }\n}\n" },
        { "public/fresh/x.txt", "fresh\n" },
        { "src/components/Header.astro", "ONE\ntwo\nthree\nfour\nfive\n" },
        { "src/layouts/Base.astro", "base 2\n" },
        { "src/pages/new/index.astro", "new page\n" },
    };
}

class UpdateSite : public GitRepos {
protected:
    // Makes the repository with the site's files committed (plus, in a sub-folder layout, a file of the
    // repository's own beside the site), opens the site as the project and serves the two releases of the
    // theme "demo" (release host product "demo"; the user paths are "components/user").
    void make_site(Layout layout, theme_update::FileMap const& site_files, theme_update::FileMap const& old_release,
        std::string const& old_version, theme_update::FileMap const& new_release, std::string const& new_version,
        bool commit = true)
    {
        repo = temp / "repo";
        site = layout == Layout::Top ? repo : repo / "site";
        std::filesystem::create_directories(site);
        sh(repo, "git init -q -b main && git config user.name Site && git config user.email site@example.com");
        for (auto const& [path, content] : site_files)
            write_text(site / path, content);
        write_text(site / "scripts/update.mjs",
            fmt::format("const RELEASES_HOST = '127.0.0.1:{}';\nconst PRODUCT = 'demo';\nconst USER_PATHS = ['components/user'];\n",
                server.port()));
        if (layout == Layout::SubFolder)
            write_text(repo / "notes.md", "the repository's own notes\n");
        if (commit)
            sh(repo, "git add -A && git commit -qm start");
        write_text(temp / "old.zip", release_archive(old_release, "demo-" + old_version));
        write_text(temp / "new.zip", release_archive(new_release, "demo-" + new_version));
        server.set_routes({
            { "/latest?product=demo", { { "body", nlohmann::json { { "version", new_version } }.dump() } } },
            { "/download?product=demo", { { "file", (temp / "new.zip").string() }, { "headers", { { "X-Version", new_version } } } } },
            { "/download?product=demo&version=" + old_version,
                { { "file", (temp / "old.zip").string() }, { "headers", { { "X-Version", old_version } } } } },
        });
        open_project(site);
    }

    // `git status` of the whole repository, untracked files one by one.
    std::string status() const { return sh(repo, "git status --porcelain=v1 -uall"); }
    std::string head() const { return sh_line(repo, "git rev-parse HEAD"); }
    std::string subjects() const { return sh(repo, "git log --format=%s"); }

    // The demo site on 1.0.0 with its own last line in the header component.
    void make_demo_site(Layout layout = Layout::Top, bool commit = true)
    {
        auto files = demo_release("1.0.0");
        files["src/components/Header.astro"] = "one\ntwo\nthree\nfour\nfive mine\n";
        make_site(layout, files, demo_release("1.0.0"), "1.0.0", demo_release("1.1.0"), "1.1.0", commit);
    }

    FakeServer server { FakeServer::Tls::Yes };
    ScopedEnv ca { "VELK_TEST_CA_FILE", server.ca_file().c_str() };
    AppDataHome data_home;
    std::filesystem::path repo;
    std::filesystem::path site;
};

}
