#pragma once

#include <curl/curl.h>
#include <string>
#include <string_view>

namespace velk::net {

// What went wrong in an exchange, in the words the user sees before " for url (...)".
enum class ClientFailure {
    Builder,  // "builder error": the request could not be made (bad address, scheme, setup)
    Request,  // "error sending request": no answer (unreachable, refused, TLS, time-out before the answer)
    Redirect, // "error following redirect": too many redirects, or one to a refused scheme
    Body,     // "request or response body error": the answer began but its body failed (time-out included)
    Decode,   // "error decoding response body": the body arrived but is not what was asked for (JSON)
};

std::string_view failure_kind_text(ClientFailure failure);

// The kind of a libcurl failure; `answer_started` tells whether a status line had arrived when it failed.
ClientFailure classify_curl_error(CURLcode code, bool answer_started);

// The one sentence of a client failure: "error sending request for url (https://host/path)", the address
// passed through the secret redactor; without an address, the kind text alone.
std::string client_error_text(ClientFailure failure, std::string_view url);

}
