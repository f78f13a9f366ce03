/*
 * Reads a site's package.json, update script and VERSION file under size caps and derives the
 * theme's version from them. Failures turn into null, empty or no value, so callers need no error
 * path. theme_version joins the two version sources and relies on the caller having read the
 * package already.
 */
#include "theme_update/site_files.hpp"

#include "files/read_text.hpp"
#include "lib/json_depth.hpp"
#include "text/utf8_text.hpp"

#include <nlohmann/json.hpp>

namespace velk::theme_update {

namespace {

// At most `cap` bytes of a site file; one byte more is read so an oversized file is told apart from a full one.
std::optional<std::string> read_whole_up_to(std::filesystem::path const& file, std::size_t cap)
{
    // With a cap of 64, 65 bytes are asked for: a result of 64 is the whole file, while 65 proves
    // there is more and gives nothing.
    auto text = files::read_file_capped(file.string(), cap + 1);
    if (!text || text->size() > cap)
        return std::nullopt;
    return text;
}

bool has_white_space(std::string_view text)
{
    bool found = false;
    text::for_each_code_point(text, [&](char32_t c, std::string_view) { found = found || text::is_white_space(c); });
    return found;
}

// Accepts the null that read_site_package returns on failure, which then simply has no version. A
// number in the field is not converted to text.
std::optional<std::string> package_version(nlohmann::json const& package)
{
    if (!package.is_object())
        return std::nullopt;
    auto const field = package.find("version");
    if (field == package.end() || !field->is_string())
        return std::nullopt;
    auto const version = text::trim_unicode_space(field->get_ref<std::string const&>());
    if (version.empty())
        return std::nullopt;
    return std::string(version);
}

}

nlohmann::json read_site_package(std::filesystem::path const& root)
{
    auto const text = read_whole_up_to(root / "package.json", site_file_cap);
    if (!text)
        return nullptr;
    auto parsed = parse_json_within(*text);
    return parsed ? std::move(*parsed) : nlohmann::json(nullptr);
}

std::string read_update_script(std::filesystem::path const& root)
{
    // Uses the plain capped read, so a script that is too long still gives its beginning, where
    // read_whole_up_to would give nothing.
    return files::read_file_capped((root / "scripts" / "update.mjs").string(), site_file_cap).value_or("");
}

std::optional<std::string> version_file(std::filesystem::path const& root)
{
    auto const text = read_whole_up_to(root / "VERSION", version_file_cap);
    if (!text)
        return std::nullopt;
    auto const version = text::trim_unicode_space(*text);
    // The ends are already trimmed, so white space found here lies inside the text: "1.2.0 beta"
    // is no version.
    if (version.empty() || version.size() > 39 || has_white_space(version))
        return std::nullopt;
    return std::string(version);
}

std::string theme_version(std::filesystem::path const& root, nlohmann::json const& package, VersionFile order)
{
    auto const from_file = version_file(root);
    auto const from_package = package_version(package);
    // With "1.4.0" in VERSION and "1.3.0" in the package, First gives "1.4.0" and Fallback
    // "1.3.0". If only one source has a version, either order gives that one.
    auto const& first = order == VersionFile::First ? from_file : from_package;
    auto const& second = order == VersionFile::First ? from_package : from_file;
    return first.value_or(second.value_or("0.0.0"));
}

}
