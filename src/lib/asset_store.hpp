#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velk {

// One file of the built interface, Brotli-compressed at build time.
struct EmbeddedAsset {
    std::string_view path; // relative to the build output, "/" separators, no leading "/"
    std::span<unsigned char const> brotli;
    std::size_t raw_size;
};

struct ServedAsset {
    std::string bytes;
    std::string_view mime_type;
};

// The interface's files by path, decoded on request.
class AssetStore {
public:
    explicit AssetStore(std::span<EmbeddedAsset const> assets);

    // The file for a request path ("/" and "" mean index.html). The error says what was missing or broken.
    std::expected<ServedAsset, std::string> load(std::string_view request_path) const;
    std::size_t size() const { return m_assets.size(); }

private:
    std::unordered_map<std::string_view, EmbeddedAsset const*> m_assets;
};

// The MIME type for a file name, by its extension.
std::string_view mime_type_for(std::string_view path);

}
