/*
 * Collects the schema files in a project's `.astro/collections` folder and flags those older than
 * the content configuration. The folder walk checks a file's type, name and size first and reads
 * its bytes only once these pass. An entry that fails a check is skipped without an error, so one
 * bad schema does not hide the rest. The JSON itself is not parsed here.
 */
#include "astro/schemas.hpp"

#include "astro/name_order.hpp"
#include "astro/scanners.hpp"
#include "files/file_bytes.hpp"
#include "lib/try.hpp"
#include "text/utf8_text.hpp"
#include "vault/scope.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>
#include <sys/stat.h>

namespace velk::astro {

namespace fs = std::filesystem;

namespace {

// The modification time of the file a path leads to (links followed), to the nanosecond.
std::optional<timespec> modified_time(fs::path const& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return info.st_mtim;
}

// Nanoseconds count only when the seconds are equal. Two equal times give false, so a schema as
// old as the configuration is not stale.
bool later(timespec const& a, timespec const& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

}

void to_json(nlohmann::json& out, AstroCollectionSchema const& schema)
{
    out = nlohmann::json::object();
    out["name"] = schema.name;
    out["json"] = schema.json;
    out["stale"] = schema.stale;
}

std::expected<std::vector<AstroCollectionSchema>, std::string> read_astro_schemas(fs::path const& project_root)
{
    auto const root = VELK_TRY(vault::resolve_in_project(project_root));
    std::vector<AstroCollectionSchema> schemas;
    std::error_code error;
    fs::directory_iterator it(root / ".astro" / "collections", error);
    if (error)
        return schemas;
    // Stays empty when no configuration file is found or its time cannot be read; no schema is
    // then marked stale.
    std::optional<timespec> config_time;
    if (auto const config = first_existing_file(root, content_config_candidates))
        config_time = modified_time(*config);

    constexpr std::string_view ending = ".schema.json";
    for (fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        auto const& path = it->path();
        struct stat info {};
        // stat follows links, so a link to a regular file is accepted, while folders and broken
        // links are passed over.
        if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        auto const file_name = text::lossy_utf8(path.filename().string());
        if (!file_name.ends_with(ending))
            continue;
        // `blog.schema.json` has 16 characters and the ending 12, which leaves `blog`; a file
        // named just `.schema.json` leaves nothing and is skipped.
        auto name = file_name.substr(0, file_name.size() - ending.size());
        if (name.empty() || name.starts_with('.'))
            continue;
        if (static_cast<std::uintmax_t>(info.st_size) > schema_size_cap)
            continue;
        bool const stale = config_time && later(*config_time, info.st_mtim);
        // Read with the cap again: the file may have grown since it was measured.
        auto text = files::read_file_bytes(path, schema_size_cap);
        if (!text || !text::is_valid_utf8(*text))
            continue;
        schemas.push_back({ std::move(name), std::move(*text), stale });
    }
    sort_by_lower_name(schemas, [](AstroCollectionSchema const& schema) -> std::string const& { return schema.name; });
    return schemas;
}

}
