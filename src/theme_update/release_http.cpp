/*
 * Builds the addresses of release requests and fetches them over HTTPS, following redirects
 * itself. `github_address` and `host_address` escape repository parts and query values and return
 * the URL as libcurl's parser writes it, ready for `release_get`. That function makes one
 * `net::fetch` per hop under a shared deadline and gives nothing when no final reply was reached.
 * An HTTP error status is still a reply, so callers must look at `status`.
 */
#include "theme_update/release_http.hpp"

#include "lib/product.hpp"
#include "theme_update/release_endpoints.hpp"
#include "theme_update/url_parts.hpp"

#include <fmt/format.h>

namespace velk::theme_update {

namespace {

// The scheme is taken from the parser instead of the first letters of the text, and a text that
// does not parse counts as not HTTPS.
bool is_https(std::string const& url)
{
    CurlUrl parsed(curl_url());
    return parsed && curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) == CURLUE_OK
        && url_part(parsed.get(), CURLUPART_SCHEME) == "https";
}

bool is_redirect(long status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One path segment: every reserved byte escaped, and a part of dots only escaped too, so the URL parser
// cannot read it as "." or "..".
std::string path_segment(std::string const& part)
{
    // An empty part takes this branch too and gives an empty segment. The length passed to libcurl
    // below is therefore not 0, which it would read as a request to measure the text itself.
    if (part.find_first_not_of('.') == std::string::npos) {
        std::string escaped;
        for (std::size_t i = 0; i < part.size(); ++i)
            escaped += "%2E";
        return escaped;
    }
    // "a/b c" becomes "a%2Fb%20c", so a slash inside a part cannot start a new segment. The
    // returned text belongs to libcurl and is copied before `curl_free`.
    char* escaped = curl_easy_escape(nullptr, part.c_str(), static_cast<int>(part.size()));
    if (!escaped)
        return {};
    std::string text(escaped);
    curl_free(escaped);
    return text;
}

std::expected<std::string, std::string> parsed_url(CURLU* url)
{
    char* text = nullptr;
    if (auto const code = curl_url_get(url, CURLUPART_URL, &text, 0); code != CURLUE_OK)
        return std::unexpected(curl_url_strerror(code));
    std::string result(text);
    curl_free(text);
    return result;
}

}

std::optional<ReleaseReply> release_get(ReleaseGet const& request)
{
    // One deadline covers the whole chain of redirects: with a timeout of 10 seconds and a first
    // hop that took 4, the next hop gets about 6.
    auto const deadline = std::chrono::steady_clock::now() + request.timeout;
    auto url = request.url;
    auto headers = request.headers;
    headers.push_back({ "User-Agent", fmt::format("{}/{}", product_name, product_version) });
    for (long redirects = 0;; ++redirects) {
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Stands at the head of the loop so that it tests each redirect target as well as the
        // first address; a redirect to plain HTTP ends the request with nothing.
        if (left <= std::chrono::milliseconds::zero() || !is_https(url))
            return std::nullopt;
        // Set by the callback and joined with the fetch's own `over_cap` below, so a body skipped
        // for its declared length is reported like one that grew past the cap while being read.
        bool declared_over_cap = false;
        auto const response = net::fetch(
            { .url = url, .headers = headers, .timeout = left, .body_cap = request.body_cap, .read_headers = request.read_headers },
            [&](net::ResponseHead const& head) -> std::expected<net::BodyAction, std::string> {
                if (is_redirect(head.status) && head.redirect_url)
                    return net::BodyAction::Skip;
                // A declared length past the cap is not read at all; a chunked body is counted as it comes.
                if (head.declared_length && *head.declared_length > request.body_cap) {
                    declared_over_cap = true;
                    return net::BodyAction::Skip;
                }
                return net::BodyAction::Read;
            });
        if (!response)
            return std::nullopt;
        if (is_redirect(response->head.status) && response->head.redirect_url) {
            // The count starts at 0, so a limit of 3 would allow three redirects, four requests in
            // all, and give nothing on the fourth redirect. A redirect status without a target
            // does not get here and is returned as an ordinary reply.
            if (redirects == max_release_redirects)
                return std::nullopt;
            url = *response->head.redirect_url;
            continue;
        }
        return ReleaseReply {
            .status = response->head.status,
            .body = std::move(response->body),
            .over_cap = response->over_cap || declared_over_cap,
            .headers = response->head.headers,
        };
    }
}

std::expected<std::string, std::string> address_with_segments(std::string const& base, std::vector<std::string> const& parts)
{
    auto text = base;
    for (auto const& part : parts)
        text += "/" + path_segment(part);
    CurlUrl url(curl_url());
    if (!url)
        return std::unexpected("out of memory");
    if (auto const code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK)
        return std::unexpected(curl_url_strerror(code));
    return parsed_url(url.get());
}

std::expected<std::string, std::string> github_address(std::string const& repo, std::vector<std::string> const& tail)
{
    std::vector<std::string> parts { "repos" };
    // The name is split before escaping, because `path_segment` would turn its "/" into "%2F".
    // "o/r" with the tail "releases", "latest" gives the path "/repos/o/r/releases/latest".
    for (std::size_t start = 0;;) {
        auto const slash = repo.find('/', start);
        parts.push_back(repo.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    parts.insert(parts.end(), tail.begin(), tail.end());
    return address_with_segments(github_api_base(), parts);
}

std::expected<std::string, std::string> host_address(std::string_view host, std::string_view path,
    std::vector<std::pair<std::string, std::string>> const& query)
{
    // `path` brings its own leading "/" and is joined as it stands, so slashes at the end of the
    // host would be doubled.
    while (host.ends_with('/'))
        host.remove_suffix(1);
    auto const text = fmt::format("https://{}{}", host, path);
    CurlUrl url(curl_url());
    if (!url)
        return std::unexpected("out of memory");
    if (auto const code = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0); code != CURLUE_OK)
        return std::unexpected(curl_url_strerror(code));
    for (auto const& [name, value] : query) {
        auto const pair = name + "=" + value;
        // libcurl puts "&" between pairs and escapes the text except for the "=" after the name:
        // "product" with the value "a&b" is sent as "product=a%26b". A name must therefore not
        // contain "=" itself.
        if (auto const code = curl_url_set(url.get(), CURLUPART_QUERY, pair.c_str(), CURLU_APPENDQUERY | CURLU_URLENCODE);
            code != CURLUE_OK)
            return std::unexpected(curl_url_strerror(code));
    }
    return parsed_url(url.get());
}

}
