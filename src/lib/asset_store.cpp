/*
 * Serves the interface's embedded files from memory by request path. The constructor indexes the
 * assets without copying them; `load` reduces a request to a bare path, looks it up, unpacks the
 * Brotli data into a fresh string and adds the type from `mime_type_for`. Nothing unpacked is
 * kept, so each request decodes again.
 */
#include "lib/asset_store.hpp"

#include <algorithm>
#include <array>
#include <brotli/decode.h>
#include <fmt/format.h>
#include <utility>

namespace velk {

// Keys and values point into `assets`, so that array must outlive the store. If a path occurs
// twice, the first entry stays.
AssetStore::AssetStore(std::span<EmbeddedAsset const> assets)
{
    for (auto const& asset : assets)
        m_assets.emplace(asset.path, &asset);
}

std::expected<ServedAsset, std::string> AssetStore::load(std::string_view request_path) const
{
    while (request_path.starts_with('/'))
        request_path.remove_prefix(1);
    // Cut before the empty test, so that "/?v=1" becomes "" and still means index.html.
    if (auto query = request_path.find_first_of("?#"); query != std::string_view::npos)
        request_path = request_path.substr(0, query);
    if (request_path.empty())
        request_path = "index.html";
    auto it = m_assets.find(request_path);
    if (it == m_assets.end())
        return std::unexpected(fmt::format("{} is not part of Velk's interface.", request_path));
    auto const& asset = *it->second;
    std::string bytes(asset.raw_size, '\0');
    std::size_t decoded_size = bytes.size();
    auto status = BrotliDecoderDecompress(asset.brotli.size(), asset.brotli.data(), &decoded_size,
        reinterpret_cast<std::uint8_t*>(bytes.data()));
    // `decoded_size` goes in as the buffer's capacity and comes out as the bytes written. Data
    // longer than `raw_size` fails in the decoder; shorter data is caught by the comparison.
    if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset.raw_size)
        return std::unexpected(fmt::format("{} could not be unpacked.", request_path));
    return ServedAsset { std::move(bytes), mime_type_for(request_path) };
}

std::string_view mime_type_for(std::string_view path)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> types { {
        { ".html", "text/html" },
        { ".js", "text/javascript" },
        { ".mjs", "text/javascript" },
        { ".css", "text/css" },
        { ".json", "application/json" },
        { ".svg", "image/svg+xml" },
        { ".png", "image/png" },
        { ".jpg", "image/jpeg" },
        { ".jpeg", "image/jpeg" },
        { ".gif", "image/gif" },
        { ".webp", "image/webp" },
        { ".ico", "image/x-icon" },
        { ".woff", "font/woff" },
        { ".woff2", "font/woff2" },
        { ".ttf", "font/ttf" },
        { ".wasm", "application/wasm" },
    } };
    // Only the path's letters are lowered, so "LOGO.PNG" matches but table entries must be lower
    // case. The length test keeps the subtraction from wrapping on short paths.
    for (auto [extension, type] : types)
        if (path.size() >= extension.size()
            && std::ranges::equal(path.substr(path.size() - extension.size()), extension,
                [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a + 32 : a) == b; }))
            return type;
    return "application/octet-stream";
}

}
