#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velk::vault {

// The text of a path as the interface receives it: its bytes, invalid UTF-8 replaced by U+FFFD.
std::string path_text(std::filesystem::path const& path);

// The form in which paths are compared: the path's exact bytes with every trailing "/" trimmed. Nothing
// else changes: letter case is kept (on Linux `Note.md` and `note.md` are two files), "\\" is a name
// character, and invalid UTF-8 stays as it is, so a key may not be valid text; show `path_text` instead.
// The root "/" gives the empty key.
std::string path_key(std::filesystem::path const& path);

// True when `key` equals `folder_key` or begins with it followed by "/". Plain string comparison:
// "/x/Site2" is not within "/x/Site", and "/x/site" is not within "/x/Site".
bool is_within(std::string_view key, std::string_view folder_key);

}
