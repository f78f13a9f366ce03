#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

// One page of photos from Unsplash, Pexels or Pixabay, with the user's own key, in one common record.
namespace velk::content {

struct StockImage {
    std::string id;
    std::string thumb_url;
    std::string full_url;
    std::string page_url;
    std::string author;
    std::string author_url;
    std::string description;
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
};

void to_json(nlohmann::json&, StockImage const&);

struct StockQuery {
    // "unsplash", "pexels" or "pixabay".
    std::string provider;
    std::string query;
    // 0 asks for page 1.
    std::uint32_t page { 1 };
    // "landscape", "portrait" or "square"; anything else sends no orientation.
    std::string orientation;
    std::string api_key;
    // Unsplash only: a proxy that adds the key itself.
    std::string proxy;
};

// Asks the provider for 24 photos matching the trimmed query (an empty one asks nothing and answers no
// photos). libcurl follows redirects, to http(s) only, and never sends the key header to another host.
// `timeout` bounds the whole search. The services' own addresses can be replaced for tests through
// VELK_TEST_UNSPLASH_API, VELK_TEST_PEXELS_API and VELK_TEST_PIXABAY_API.
std::expected<std::vector<StockImage>, std::string> search_stock_images(
    StockQuery const& query, std::chrono::milliseconds timeout = std::chrono::seconds(20));

}
