#pragma once

#include <filesystem>
#include <string_view>

// Which changes under a watched folder the vault watcher reports. Hidden entries, build and tool folders
// and the scratch files of editors are left out; the site's `.velk` folder at the top is reported.
namespace velk::vault {

enum class EntryType { File, Folder };

// True when a change at `path` is worth reporting. `root_key` is the `path_key` of the watched folder;
// the path's part below it is tested name by name, ignoring ASCII case: a name of two or more characters
// that begins with "." (except ".velk" directly under the root) or a build or tool folder name
// (node_modules, dist, target, .git, .astro, .vscode, .idea, .netlify, .vercel, .wrangler) hides it.
// A file's own name also hides it when it ends with "~", ".tmp", ".swp", ".swx" or ".crswap", begins
// with ".~" or "~$", or is four ASCII digits (an editor's write test); folders are exempt from that last
// rule, so a folder "2024" is watched. The root itself is watched.
bool is_watched_path(std::string_view root_key, std::filesystem::path const& path, EntryType type = EntryType::File);

}
