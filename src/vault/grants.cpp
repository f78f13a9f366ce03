#include "vault/grants.hpp"

#include "files/app_data.hpp"
#include "files/file_bytes.hpp"
#include "lib/folder_grant_hook.hpp"
#include "lib/json_depth.hpp"
#include "text/utf8_text.hpp"
#include "platform/file_lock.hpp"
#include "vault/path_key.hpp"

#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

namespace velk::vault {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t max_grants = 200;
constexpr std::string_view grants_file_name = "velk-vault-grants.json";
// Far above 200 keys of the longest paths; a larger file is not a grants file and reads as empty.
constexpr std::size_t max_grants_file_bytes = 16 * 1024 * 1024;

// Serialises every read and rewrite of the grants file, so two grants cannot lose one another. It
// guards no data: the list lives only in the file.
std::mutex grants_mutex;

std::vector<std::string> read_grants_file(fs::path const& file)
{
    // Opened close-on-exec and without blocking, so neither a child process nor a FIFO in its place can
    // hold it; anything but a regular file of sensible size reads as no grants.
    auto const text = files::read_file_bytes(file, max_grants_file_bytes);
    if (!text)
        return {};
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    std::string_view rest = *text;
    while (rest.starts_with(bom))
        rest.remove_prefix(bom.size());
    auto parsed = parse_json_within(rest);
    if (!parsed || !parsed->is_array())
        return {};
    auto const& json = *parsed;
    std::vector<std::string> keys;
    for (auto const& entry : json) {
        if (!entry.is_string())
            return {};
        keys.push_back(entry.get<std::string>());
    }
    return keys;
}

std::string key_of(fs::path const& path)
{
    std::error_code error;
    auto canonical = fs::canonical(path, error);
    return path_key(error ? path : canonical);
}

}

std::optional<fs::path> grants_file_path()
{
    auto file = files::app_data_path(grants_file_name);
    if (!file)
        return std::nullopt;
    return *file;
}

std::vector<std::string> read_grants()
{
    auto file = grants_file_path();
    if (!file)
        return {};
    std::scoped_lock lock(grants_mutex);
    return read_grants_file(*file);
}

void grant_folder(fs::path const& folder)
{
    auto key = key_of(folder);
    // The grants file holds JSON text, which cannot carry a name that is not valid UTF-8 exactly; a
    // replaced form would admit a different folder, so such a folder is not granted.
    if (key.empty() || !text::is_valid_utf8(key))
        return;
    auto file = grants_file_path();
    if (!file)
        return;
    std::scoped_lock lock(grants_mutex);
    platform::StateFileLock file_lock(*file);
    auto keys = read_grants_file(*file);
    if (std::ranges::find(keys, key) != keys.end())
        return;
    keys.push_back(std::move(key));
    if (keys.size() > max_grants)
        keys.erase(keys.begin(), keys.end() - max_grants);
    auto text = nlohmann::json(keys).dump(2) + "\n";
    // A failed write leaves the folder ungranted; the user meets that as the open refusal.
    (void)files::write_state_file(*file, text);
}

bool is_granted(std::string_view key)
{
    auto keys = read_grants();
    return std::ranges::any_of(keys, [&](auto const& grant) { return is_within(key, grant); });
}

bool is_granted_path(fs::path const& path)
{
    return is_granted(key_of(path));
}

void install_folder_grants()
{
    set_folder_grant_hook([](std::string const& folder) {
        std::error_code error;
        if (fs::is_directory(folder, error))
            grant_folder(folder);
    });
}

}
