/*
 * Stores image bytes as a new file in a vault folder, under a name derived from the one supplied.
 * The vault, the relative folder and the extension are checked first, so a refused request leaves
 * no new folder behind. Then the folder is made and write_new_file picks a free name.
 */
#include "vault/save_image.hpp"

#include "files/error_text.hpp"
#include "lib/try.hpp"
#include "text/slug.hpp"
#include "text/utf8_text.hpp"
#include "vault/exclusive_create.hpp"
#include "vault/file_kinds.hpp"
#include "vault/new_target.hpp"
#include "vault/path_key.hpp"
#include "vault/scope.hpp"
#include "vault/write_errors.hpp"

#include <algorithm>
#include <array>
#include <fmt/format.h>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

constexpr std::array<std::string_view, 7> allowed_image_extensions { "png", "jpg", "jpeg", "gif", "webp", "svg", "avif" };

}

bool is_allowed_image_extension(std::string_view lower_extension)
{
    return std::ranges::find(allowed_image_extensions, lower_extension) != allowed_image_extensions.end();
}

std::expected<std::string, std::string> save_image_unique(fs::path const& vault, std::string_view rel_dir,
    std::string_view name, std::span<std::uint8_t const> bytes)
{
    auto const root = VELK_TRY(resolve_in_project(vault));
    auto const joined = VELK_TRY(join_relative(root, rel_dir));
    // Folder parts in the name are dropped here: "a/b/cat.png" becomes "cat.png", so rel_dir alone
    // decides the folder.
    auto const file_name = fs::path(std::string(name)).filename();
    auto const extension = lower_extension(file_name.native());
    if (!is_allowed_image_extension(extension))
        return std::unexpected(fmt::format("file type not allowed: .{}", extension));
    auto const slug = text::slugify(text::lossy_utf8(file_name.stem().native()));
    auto const folder = VELK_TRY(make_folder_in_vault(root, joined));
    // A view over the caller's bytes without copying; the explicit length keeps zero bytes inside
    // the image from ending it early.
    auto const text = std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size());
    // For slug "cat" and extension "png" the candidates run cat.png, cat-1.png, cat-2.png.
    auto const saved = write_new_file(root, folder, [&](std::uint64_t n) {
        return n == 0 ? fmt::format("{}.{}", slug, extension) : fmt::format("{}-{}.{}", slug, n, extension);
    }, text);
    if (!saved)
        return std::unexpected(files::system_error_text(saved.error()));
    return path_text(*saved);
}

}
