/*
 * Searches one of three photo services and maps its answer to a common record. search_stock_images
 * has service_for choose the URL, headers and result key for the provider, adds the orientation,
 * fetches, and then passes each result through map_entry. An unknown provider, a failed request, a
 * non-2xx status or an unparsable body is an error, whereas an answer without the expected list
 * counts as no photos. Fields missing from a result become empty text or 0 and do not fail the
 * search.
 */
#include "content/stock_search.hpp"

#include "lib/json_depth.hpp"
#include "lib/try.hpp"
#include "net/client_errors.hpp"
#include "net/http_client.hpp"
#include "net/query_escape.hpp"
#include "net/reason_phrase.hpp"
#include "text/utf8_text.hpp"
#include "text/web_url.hpp"

#include <cstdlib>
#include <fmt/format.h>
#include <limits>
#include <nlohmann/json.hpp>

namespace velk::content {

namespace {

// A page of 24 results is tens of kilobytes; a body this large is no answer to a search.
constexpr std::size_t body_cap = 8 * 1024 * 1024;

// The services' API roots, in this one place. A test points one at its loopback server.
std::string api_root(char const* test_variable, char const* root)
{
    // A variable that is set but empty counts as unset.
    auto const* replaced = std::getenv(test_variable);
    return replaced && *replaced ? replaced : root;
}

// What differs between the services in sending a search and finding its results; the url has no
// orientation until search_stock_images adds it.
struct Service {
    std::string_view name;     // as the failure names it
    std::string_view list_key; // where the results are in the answer
    std::string url;
    std::vector<net::Header> headers;
    std::optional<std::string_view> orientation;
};

// Each service has its own words: "landscape" becomes "horizontal" for Pixabay, and "square"
// becomes "squarish" for Unsplash. "square" has no word for Pixabay, so nullopt leaves the
// parameter out and the search runs without it.
std::optional<std::string_view> orientation_word(std::string_view provider, std::string_view orientation)
{
    if (orientation == "landscape")
        return provider == "pixabay" ? "horizontal" : "landscape";
    if (orientation == "portrait")
        return provider == "pixabay" ? "vertical" : "portrait";
    if (orientation == "square" && provider == "unsplash")
        return "squarish";
    if (orientation == "square" && provider == "pexels")
        return "square";
    return std::nullopt;
}

std::expected<Service, std::string> service_for(StockQuery const& query, std::string_view key, std::uint32_t page)
{
    auto const words = net::escape_query(text::trim_unicode_space(query.query));
    auto const orientation = orientation_word(query.provider, query.orientation);
    if (query.provider == "unsplash") {
        auto const proxy = text::trim_unicode_space(query.proxy);
        std::string base;
        // A proxy wins over the key: it takes the place of the service's root, and with it an
        // empty key is accepted. A key that is given still goes along in the header.
        if (!proxy.empty()) {
            auto const checked = text::web_url(proxy);
            if (!checked)
                return std::unexpected("The Unsplash proxy in Settings is not an http(s) URL.");
            base = *checked;
        } else if (key.empty()) {
            return std::unexpected(
                "Unsplash needs an access key. Add one in Settings, or use Pexels or Pixabay with their own keys.");
        } else {
            base = api_root("VELK_TEST_UNSPLASH_API", "https://api.unsplash.com/");
        }
        // The search path is appended without a slash of its own, so a root ending in "/api" must
        // become "/api/", or its last segment would run into "search".
        if (!base.ends_with('/'))
            base += '/';
        std::vector<net::Header> headers;
        if (!key.empty())
            headers.push_back({ "Authorization", fmt::format("Client-ID {}", key) });
        return Service { "Unsplash", "results", fmt::format("{}search/photos?query={}&page={}&per_page=24", base, words, page),
            std::move(headers), orientation };
    }
    if (query.provider == "pexels") {
        if (key.empty())
            return std::unexpected("Pexels needs an API key. Add one in Settings.");
        auto const root = api_root("VELK_TEST_PEXELS_API", "https://api.pexels.com");
        return Service { "Pexels", "photos", fmt::format("{}/v1/search?query={}&page={}&per_page=24", root, words, page),
            { { "Authorization", std::string(key) } }, orientation };
    }
    if (query.provider == "pixabay") {
        if (key.empty())
            return std::unexpected("Pixabay needs an API key. Add one in Settings.");
        auto const root = api_root("VELK_TEST_PIXABAY_API", "https://pixabay.com");
        // This key travels in the URL, not in a header, so it is escaped like the search words.
        return Service { "Pixabay", "hits",
            fmt::format("{}/api/?key={}&q={}&page={}&per_page=24&image_type=photo", root, net::escape_query(key), words, page),
            {}, orientation };
    }
    return std::unexpected(fmt::format("unknown image provider: {}", query.provider));
}

// The member at `path`, when every step is an object that has it.
nlohmann::json const* member(nlohmann::json const& entry, std::initializer_list<char const*> path)
{
    // Each step moves the pointer one level down, so { "user", "links", "html" } ends at the html
    // member of links inside user. The result points into entry and is valid only as long as entry
    // is.
    auto const* at = &entry;
    for (auto const* key : path) {
        if (!at->is_object())
            return nullptr;
        auto const found = at->find(key);
        if (found == at->end())
            return nullptr;
        at = &*found;
    }
    return at;
}

std::string text_at(nlohmann::json const& entry, std::initializer_list<char const*> path)
{
    auto const* value = member(entry, path);
    return value && value->is_string() ? value->get<std::string>() : std::string {};
}

std::string id_of(nlohmann::json const& entry)
{
    auto const* value = member(entry, { "id" });
    if (!value)
        return {};
    // Ids may come as text or as numbers; 123 becomes "123", and any other type gives an empty id.
    if (value->is_string())
        return value->get<std::string>();
    return value->is_number() ? value->dump() : std::string {};
}

std::uint32_t size_at(nlohmann::json const& entry, char const* key)
{
    auto const* value = member(entry, { key });
    if (!value || !value->is_number_integer())
        return 0;
    // A value beyond 32 bits gives 0, the same as an unknown size; a bare cast would wrap
    // 4294967297 to 1.
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
            ? static_cast<std::uint32_t>(value->get<std::uint64_t>())
            : 0;
    return 0; // a negative number
}

std::string first_filled(std::string first, std::string second)
{
    return first.empty() ? second : first;
}

// The values fill StockImage by position, so their order must follow its fields: id, thumbnail,
// full image, page, author, author page, description, width, height.
StockImage map_entry(std::string_view provider, nlohmann::json const& entry)
{
    if (provider == "unsplash")
        return { id_of(entry), text_at(entry, { "urls", "small" }), text_at(entry, { "urls", "regular" }),
            text_at(entry, { "links", "html" }), text_at(entry, { "user", "name" }),
            text_at(entry, { "user", "links", "html" }),
            first_filled(text_at(entry, { "alt_description" }), text_at(entry, { "description" })),
            size_at(entry, "width"), size_at(entry, "height") };
    if (provider == "pexels")
        return { id_of(entry), text_at(entry, { "src", "medium" }), text_at(entry, { "src", "large" }),
            text_at(entry, { "url" }), text_at(entry, { "photographer" }), text_at(entry, { "photographer_url" }),
            text_at(entry, { "alt" }), size_at(entry, "width"), size_at(entry, "height") };
    // Anything else is Pixabay here, since service_for turns away unknown providers before a
    // request is made.
    return { id_of(entry), text_at(entry, { "webformatURL" }),
        first_filled(text_at(entry, { "largeImageURL" }), text_at(entry, { "webformatURL" })),
        text_at(entry, { "pageURL" }), text_at(entry, { "user" }), std::string {}, text_at(entry, { "tags" }),
        size_at(entry, "imageWidth"), size_at(entry, "imageHeight") };
}

}

void to_json(nlohmann::json& json, StockImage const& image)
{
    json = {
        { "id", image.id },
        { "thumbUrl", image.thumb_url },
        { "fullUrl", image.full_url },
        { "pageUrl", image.page_url },
        { "author", image.author },
        { "authorUrl", image.author_url },
        { "description", image.description },
        { "width", image.width },
        { "height", image.height },
    };
}

std::expected<std::vector<StockImage>, std::string> search_stock_images(StockQuery const& query, std::chrono::milliseconds timeout)
{
    // Stands before service_for, so an empty query succeeds even with no key or an unknown
    // provider.
    if (text::trim_unicode_space(query.query).empty())
        return std::vector<StockImage> {};
    auto const page = query.page == 0 ? 1u : query.page;
    auto const key = text::trim_unicode_space(query.api_key);
    auto service = VELK_TRY(service_for(query, key, page));
    if (service.orientation)
        service.url += fmt::format("&orientation={}", *service.orientation);

    auto const response = VELK_TRY(net::fetch({ .url = service.url,
        .headers = std::move(service.headers),
        .timeout = timeout,
        .redirects = net::Redirects::Follow,
        .body_cap = body_cap }));
    auto const& head = response.head;
    // The status is tested first, so an HTTP error is reported as such even when its body is too
    // large or not JSON.
    if (head.status < 200 || head.status > 299)
        return std::unexpected(fmt::format("{} search failed: HTTP {}", service.name, net::status_text(head.status)));
    if (response.over_cap)
        return std::unexpected(net::client_error_text(net::ClientFailure::Body, head.url));
    auto const body = parse_json_within(response.body);
    if (!body)
        return std::unexpected(net::client_error_text(net::ClientFailure::Decode, head.url));
    std::vector<StockImage> images;
    // find is only called on an object; any other body takes end() and is caught by the is_object
    // test below.
    auto const list = body->is_object() ? body->find(service.list_key) : body->end();
    if (!body->is_object() || list == body->end() || !list->is_array())
        return images;
    for (auto const& entry : *list) {
        auto image = map_entry(query.provider, entry);
        // An entry that is no object, or gives no full-size address, ends with an empty full_url
        // and is left out.
        if (!image.full_url.empty())
            images.push_back(std::move(image));
    }
    return images;
}

}
