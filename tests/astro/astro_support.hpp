#pragma once

#include "support/temp_folder.hpp"
#include "vault/scope.hpp"

#include <filesystem>

namespace velk::test {

// Makes `root` the open project for the object's lifetime, as opening it as the vault would.
class OpenProject {
public:
    explicit OpenProject(std::filesystem::path const& root)
    {
        auto const canonical = std::filesystem::canonical(root);
        vault::set_scope({ canonical, vault::find_astro_root(canonical) });
    }
    ~OpenProject() { vault::clear_scope(); }
    OpenProject(OpenProject const&) = delete;
    OpenProject& operator=(OpenProject const&) = delete;
};

// The npm packages pinned in tests/astro/fixtures/package.json.
inline std::filesystem::path astro_fixtures()
{
    return std::filesystem::path(VELK_SOURCE_DIR) / "tests/astro/fixtures/node_modules";
}

}
