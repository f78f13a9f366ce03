/*
 * Fetches an image over HTTP and saves it in the vault. fetch_image runs the redirect chain under
 * one deadline: for each answer a callback looks at the head and either notes the next address,
 * refuses, or lets the body be read. check_head picks the file extension at that point, and
 * refuse_non_image judges the bytes once they have arrived. download_image saves the result only
 * after all of this has succeeded.
 */
#include "content/image_download.hpp"

#include "content/image_files.hpp"
#include "content/image_sniff.hpp"
#include "lib/try.hpp"
#include "net/client_errors.hpp"
#include "net/http_client.hpp"
#include "net/reason_phrase.hpp"
#include "text/slug.hpp"
#include "text/utf8_text.hpp"
#include "text/web_url.hpp"
#include "vault/save_image.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <fmt/format.h>
#include <span>
#include <utility>

namespace velk::content {

namespace {

using namespace std::chrono;

// Every address requested in one chain, the first included: at most 4 redirects are followed.
constexpr int max_requests = 5;

// Both spellings of the JPEG type give "jpg". A type that is missing from this table is not
// refused for that; check_head then tries the address.
constexpr auto type_extensions = std::to_array<std::pair<std::string_view, std::string_view>>({
    { "image/png", "png" },
    { "image/jpeg", "jpg" },
    { "image/jpg", "jpg" },
    { "image/gif", "gif" },
    { "image/webp", "webp" },
    { "image/avif", "avif" },
});

// Bytes of 0x80 and above fail whether char is signed or not: as negative values they miss the
// lower bound, as positive ones the upper.
bool is_visible_ascii(std::string_view text)
{
    return std::ranges::all_of(text, [](char c) { return c == '\t' || (c >= 0x20 && c < 0x7F); });
}

// The Content-Type cut at its first ";", trimmed and lower-cased; empty when missing or not visible ASCII.
std::string media_type(std::optional<std::string> const& content_type)
{
    if (!content_type || !is_visible_ascii(*content_type))
        return {};
    // Without a ";" find gives npos, and substr then takes the whole text.
    auto const type = std::string_view(*content_type).substr(0, content_type->find(';'));
    return text::ascii_lower(text::trim_unicode_space(type));
}

// The extension the address's last path segment names, when it is 1 to 5 ASCII letters and digits.
std::optional<std::string> extension_from_address(std::string_view address)
{
    // The query and fragment are cut first, so a dot or slash inside them is not taken for part of
    // the path: "a/photo.JPG?src=b/c.gif" gives "jpg".
    auto const path = address.substr(0, address.find_first_of("?#"));
    auto const slash = path.rfind('/');
    auto const segment = slash == std::string_view::npos ? path : path.substr(slash + 1);
    auto const dot = segment.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    auto const extension = segment.substr(dot + 1);
    if (extension.empty() || extension.size() > 5
        || !std::ranges::all_of(extension, [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
        return std::nullopt;
    return text::ascii_lower(extension);
}

// Steps the head of the final answer through the checks that need no body, choosing the extension.
std::expected<std::string, std::string> check_head(net::ResponseHead const& head, std::string_view address)
{
    if (head.status < 200 || head.status > 299)
        return std::unexpected(fmt::format("download failed: HTTP {}", net::status_text(head.status)));
    auto const type = media_type(head.content_type);
    // This has to come before the next test, which "image/svg+xml" would pass by its "image/"
    // prefix.
    if (type.find("svg") != std::string::npos)
        return std::unexpected("SVG images cannot be downloaded into the project.");
    // An empty type and "application/octet-stream" say nothing about the content, so they pass
    // here and leave the extension to the address.
    if (!type.empty() && !type.starts_with("image/") && type != "application/octet-stream")
        return std::unexpected(fmt::format("that link is not an image ({})", type));
    // The declared length may be absent, so this is just an early way out; fetch_image checks the
    // size again after the read.
    if (head.declared_length && *head.declared_length > image_size_cap)
        return std::unexpected(fmt::format("image too large ({} bytes, cap is 20 MB)", *head.declared_length));
    std::string extension;
    // The declared type wins over the address: "image/png" for "a/b.gif" gives "png". With
    // "image/bmp", which the table lacks, the address decides, and the same "a/b.gif" gives "gif".
    if (auto const known = std::ranges::find(type_extensions, type, &std::pair<std::string_view, std::string_view>::first);
        known != type_extensions.end())
        extension = known->second;
    else if (auto const named = extension_from_address(address))
        extension = *named;
    else
        return std::unexpected("could not determine image type");
    if (extension == "svg" || !vault::is_allowed_image_extension(extension))
        return std::unexpected(fmt::format("image type not allowed: .{}", extension));
    return extension;
}

}

std::expected<DownloadedImage, std::string> fetch_image(std::string_view url, milliseconds timeout)
{
    auto const address = VELK_TRY(text::web_url(url));
    auto const deadline = steady_clock::now() + timeout;
    std::string current = address;
    // One turn is one request. `requested` is 1 for the first address, so the fifth request may
    // still bring the image, but a redirect in its answer ends the chain with an error.
    for (int requested = 1;; ++requested) {
        // Each request gets what is left of the shared time, not a fresh timeout: after 12 of 30
        // seconds the next one has 18.
        auto const left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0))
            return std::unexpected(net::client_error_text(net::ClientFailure::Request, current));
        // The callback fills these two while fetch runs. They are declared inside the loop so that
        // each request starts with both empty.
        std::optional<std::string> next;
        std::string extension;
        auto response = VELK_TRY(net::fetch({ .url = current, .timeout = left, .body_cap = image_size_cap },
            [&](net::ResponseHead const& head) -> std::expected<net::BodyAction, std::string> {
                if (head.status >= 300 && head.status < 400 && head.redirect_url && net::is_web_address(*head.redirect_url)) {
                    if (requested >= max_requests)
                        return std::unexpected(net::client_error_text(net::ClientFailure::Redirect, head.url));
                    next = head.redirect_url;
                    return net::BodyAction::Skip;
                }
                // The extension is looked for in the address first asked for, not in the one a
                // redirect led to.
                auto checked = check_head(head, address);
                if (!checked)
                    return std::unexpected(std::move(checked).error());
                extension = std::move(*checked);
                return net::BodyAction::Read;
            }));
        // This must come before the body checks: the body of a redirect was skipped, and testing
        // it would report an empty response instead of moving on.
        if (next) {
            current = std::move(*next);
            continue;
        }
        if (response.over_cap)
            return std::unexpected("image exceeds the 20 MB cap");
        if (response.body.empty())
            return std::unexpected("empty response body");
        // Sniffing admits or refuses the bytes but does not change the extension chosen from the
        // head.
        VELK_TRY_VOID(refuse_non_image(response.body));
        return DownloadedImage { .bytes = std::move(response.body), .extension = std::move(extension) };
    }
}

std::expected<std::string, std::string> download_image(std::filesystem::path const& vault, std::string_view rel_dir,
    std::string_view name_hint, std::string_view url, milliseconds timeout)
{
    auto const image = VELK_TRY(fetch_image(url, timeout));
    // The span views the bytes held by `image`, which therefore has to live until the save
    // returns.
    auto const bytes = std::span(reinterpret_cast<std::uint8_t const*>(image.bytes.data()), image.bytes.size());
    return vault::save_image_unique(vault, rel_dir, fmt::format("{}.{}", text::slugify(name_hint), image.extension), bytes);
}

}
