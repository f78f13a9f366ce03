/*
 * Settles where something new may go and makes folders there: the path is resolved, then tested
 * against the vault, and only a path that passes both reaches the step that makes folders.
 */
#include "vault/new_target.hpp"

#include "files/atomic_write.hpp"
#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

namespace velk::vault {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> resolve_new_target(fs::path const& canonical_vault, fs::path const& path)
{
    auto canonical = VELK_TRY(canonicalize_lenient(path));
    // The resolved path is compared, not the one given, so a path through a link is judged by
    // where the link leads.
    if (!is_within(path_key(canonical), path_key(canonical_vault)))
        return std::unexpected("path escapes vault");
    return canonical;
}

std::expected<fs::path, std::string> make_folder_in_vault(fs::path const& canonical_vault, fs::path const& folder)
{
    auto canonical = VELK_TRY(resolve_new_target(canonical_vault, folder));
    // Made by descriptors from the vault: a folder swapped for a link since the check cannot lead outside.
    if (auto made = files::open_folder_beneath(canonical, canonical_vault); !made)
        return std::unexpected(made.error() == std::errc::cross_device_link ? "path escapes vault"
                                                                             : files::system_error_text(made.error()));
    return canonical;
}

}
