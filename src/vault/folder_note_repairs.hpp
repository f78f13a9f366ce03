#pragma once

#include <expected>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace velk::vault {

// A folder entry whose index file sits one level too deep: `from` (folder/index/index.md) belongs at
// `to` (folder/index.md).
struct FolderNoteRepair {
    std::string folder;
    std::string from;
    std::string to;
};

void to_json(nlohmann::json&, FolderNoteRepair const&);

// Every misfiled index file in the vault, walking it depth first (a folder reported before its
// contents), hidden folders and node_modules left out. `index_file_name` is trimmed; blank means
// "index"; "/", "\" or ".." in it is "invalid index file name".
std::expected<std::vector<FolderNoteRepair>, std::string> find_folder_note_repairs(std::filesystem::path const& vault,
    std::string_view index_file_name);

// Moves everything in folder/index up into `folder` (a name already taken gets "-1", "-2", ...), removes
// the emptied nested folder and returns the index file's new path. Fails with "nothing was moved" when no
// index note came up; moves already made stay.
std::expected<std::string, std::string> repair_folder_note(std::filesystem::path const& vault,
    std::filesystem::path const& folder, std::string_view index_file_name);

}
