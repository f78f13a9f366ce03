#include "net/query_escape.hpp"

#include <curl/curl.h>
#include <memory>
#include <new>

namespace velk::net {

std::string escape_query(std::string_view text)
{
    if (text.empty())
        return {};
    // curl_easy_escape needs no handle since libcurl 7.82; the text length is passed, so a NUL is escaped too.
    std::unique_ptr<char, decltype(&curl_free)> escaped(
        curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size())), &curl_free);
    if (!escaped)
        throw std::bad_alloc();
    return escaped.get();
}

}
