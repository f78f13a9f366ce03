#include "net/client_errors.hpp"

#include "net/redact.hpp"

#include <fmt/format.h>

namespace velk::net {

std::string_view failure_kind_text(ClientFailure failure)
{
    switch (failure) {
    case ClientFailure::Builder:
        return "builder error";
    case ClientFailure::Request:
        return "error sending request";
    case ClientFailure::Redirect:
        return "error following redirect";
    case ClientFailure::Body:
        return "request or response body error";
    case ClientFailure::Decode:
        return "error decoding response body";
    }
    return "error sending request";
}

ClientFailure classify_curl_error(CURLcode code, bool answer_started)
{
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
        // Requests only ever start at http(s) addresses, so a refused scheme can only come from a redirect.
        return ClientFailure::Redirect;
    case CURLE_FAILED_INIT:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_BAD_FUNCTION_ARGUMENT:
    case CURLE_UNKNOWN_OPTION:
        return ClientFailure::Builder;
    case CURLE_BAD_CONTENT_ENCODING:
        return ClientFailure::Decode;
    default:
        // A time-out, a reset or a short body after the status line is a failure of the body; before it,
        // the request never got its answer.
        return answer_started ? ClientFailure::Body : ClientFailure::Request;
    }
}

std::string client_error_text(ClientFailure failure, std::string_view url)
{
    if (url.empty())
        return std::string(failure_kind_text(failure));
    return redact_secrets(fmt::format("{} for url ({})", failure_kind_text(failure), url));
}

}
