#pragma once

#include <filesystem>

namespace velk::vault {

// True when `path` has a note's extension (md, mdx, markdown) and is not a folder. Unlike
// `has_markdown_extension`, which only reads the name, this looks at the disk.
bool is_note_file(std::filesystem::path const& path);

}
