/*
 * Brings image files into the vault from disk and replaces the bytes of those already there.
 * import_image checks the source step by step, from its name to its size, before it reads
 * anything, and leaves the choice of a free file name to save_image_unique. overwrite_image
 * resolves the path against the vault first and then tests and writes that resolved target.
 */
#include "content/image_files.hpp"

#include "files/error_text.hpp"
#include "files/file_bytes.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/file_kinds.hpp"
#include "vault/project_write.hpp"
#include "vault/save_image.hpp"
#include "vault/scope.hpp"

#include <fmt/format.h>

namespace velk::content {

namespace fs = std::filesystem;

std::expected<std::string, std::string> import_image(fs::path const& vault, std::string_view rel_dir,
    std::string_view name_hint, fs::path const& source_abs)
{
    auto const file_name = source_abs.filename();
    // The extension comes from the path as given, so for a symbolic link it is the link's own name
    // that counts, while the status and size below are those of the file it leads to.
    auto const extension = vault::lower_extension(file_name.native());
    if (!vault::is_allowed_image_extension(extension))
        return std::unexpected(fmt::format("file type not allowed: .{}", extension));
    std::error_code error;
    auto const status = fs::status(source_abs, error);
    if (error)
        return std::unexpected(files::system_error_text(error));
    if (!fs::is_regular_file(status))
        return std::unexpected("not a file");
    auto const size = fs::file_size(source_abs, error);
    if (error)
        return std::unexpected(files::system_error_text(error));
    if (size > image_size_cap)
        return std::unexpected(fmt::format("image too large ({} bytes, cap is 20 MB)", size));
    // The cap holds for the read too, so a file that grows after the size check is not read whole.
    auto const bytes = files::read_file_bytes(source_abs, image_size_cap);
    if (!bytes)
        return std::unexpected(files::system_error_text(bytes.error()));
    std::string base;
    // Trimming serves just to tell whether the hint is blank. A hint with any text in it is passed
    // on untrimmed.
    if (!text::trim_unicode_space(name_hint).empty())
        base = name_hint;
    else if (!file_name.empty())
        base = text::lossy_utf8(file_name.stem().native());
    else
        base = "image";
    auto const view = std::span(reinterpret_cast<std::uint8_t const*>(bytes->data()), bytes->size());
    return vault::save_image_unique(vault, rel_dir, fmt::format("{}.{}", base, extension), view);
}

std::expected<void, std::string> overwrite_image(fs::path const& vault, fs::path const& path,
    std::span<std::uint8_t const> bytes)
{
    auto const target = VELK_TRY(vault::resolve_vault_target(vault, path));
    std::error_code error;
    // `error` is not looked at: when the status cannot be read, its type is not that of a regular
    // file, and the call is refused with the same message.
    if (!fs::is_regular_file(fs::status(target, error))
        || !vault::is_allowed_image_extension(vault::lower_extension(target.filename().native())))
        return std::unexpected("not an image in the vault");
    auto const written = vault::write_project_file(
        target, std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
    if (!written)
        return std::unexpected(files::system_error_text(written.error()));
    return {};
}

}
