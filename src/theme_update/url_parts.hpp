#pragma once

#include <curl/curl.h>
#include <memory>
#include <optional>
#include <string>

// libcurl's URL API as theme updates use it to read and build addresses.
namespace velk::theme_update {

struct CurlUrlFree {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlFree>;

// One part of a parsed address as libcurl spells it (not decoded); nothing when the address has no such part.
inline std::optional<std::string> url_part(CURLU* handle, CURLUPart part)
{
    char* value = nullptr;
    if (curl_url_get(handle, part, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string text(value);
    curl_free(value);
    return text;
}

}
