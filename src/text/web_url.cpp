#include "text/web_url.hpp"

#include "text/utf8_text.hpp"

#include <curl/curl.h>
#include <memory>
#include <optional>
#include <unicode/uidna.h>
#include <unicode/utf8.h>

namespace velk::text {

namespace {

struct CurlUrlFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

// A string libcurl allocated, read once and freed.
std::optional<std::string> get_part(CURLU* handle, CURLUPart part, unsigned flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

// The host in the form a browser sends: an international name through IDNA (UTS #46), an ASCII
// one lower-cased. Nothing when IDNA refuses the name.
std::optional<std::string> ascii_host(std::string const& host)
{
    if (host.starts_with('['))
        return ascii_lower(host);
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    std::string ascii(host.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    auto const length = uidna_nameToASCII_UTF8(idna, host.data(), static_cast<int32_t>(host.size()), ascii.data(),
        static_cast<int32_t>(ascii.size()), &info, &status);
    uidna_close(idna);
    if (U_FAILURE(status) || info.errors != 0)
        return std::nullopt;
    ascii.resize(static_cast<std::size_t>(length));
    return ascii;
}

bool is_web_scheme(std::string_view scheme)
{
    return scheme == "http" || scheme == "https";
}

// libcurl refuses a scheme-only address such as mailto:x without reading it as a URL at all; tell
// such an address (a scheme libcurl accepts, then ":") from text that is no address.
bool has_other_scheme(std::string const& text)
{
    auto const colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    CurlUrl probe(curl_url());
    auto const scheme = text.substr(0, colon);
    return probe && curl_url_set(probe.get(), CURLUPART_SCHEME, scheme.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK
        && !is_web_scheme(ascii_lower(scheme));
}

}

std::expected<std::string, std::string> web_url(std::string_view text)
{
    std::string const trimmed(trim_unicode_space(text));
    CurlUrl handle(curl_url());
    if (!handle)
        return std::unexpected("not a valid URL");
    auto const parsed = curl_url_set(handle.get(), CURLUPART_URL, trimmed.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE);
    if (parsed != CURLUE_OK) {
        if (parsed == CURLUE_BAD_SLASHES && has_other_scheme(trimmed))
            return std::unexpected("only http(s) URLs are allowed");
        return std::unexpected("not a valid URL");
    }
    auto const scheme = get_part(handle.get(), CURLUPART_SCHEME);
    auto const host = get_part(handle.get(), CURLUPART_HOST);
    if (!scheme || !is_web_scheme(ascii_lower(*scheme)) || !host || host->empty())
        return std::unexpected("only http(s) URLs are allowed");
    auto const normal_host = ascii_host(*host);
    if (!normal_host || curl_url_set(handle.get(), CURLUPART_HOST, normal_host->c_str(), 0) != CURLUE_OK)
        return std::unexpected("not a valid URL");
    auto const url = get_part(handle.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
    if (!url)
        return std::unexpected("not a valid URL");
    return *url;
}

}
