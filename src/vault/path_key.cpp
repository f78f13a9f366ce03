#include "vault/path_key.hpp"

#include "text/utf8_text.hpp"

namespace velk::vault {

std::string path_text(std::filesystem::path const& path)
{
    return text::lossy_utf8(path.native());
}

std::string path_key(std::filesystem::path const& path)
{
    // Exact bytes: on Linux "\\" is an ordinary name character and two names that differ only in invalid
    // UTF-8 bytes are two folders, so neither may be folded into another name here.
    std::string key = path.native();
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

bool is_within(std::string_view key, std::string_view folder_key)
{
    if (!key.starts_with(folder_key))
        return false;
    auto rest = key.substr(folder_key.size());
    return rest.empty() || rest.front() == '/';
}

}
