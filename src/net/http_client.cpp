/*
 * Performs one blocking HTTP exchange through libcurl, with a cap on the body held in memory. The
 * caller's thread drives the transfer, and libcurl calls back into it as body bytes arrive. The
 * first bytes trigger the check of the answer's head, which may refuse the answer or skip its
 * body; an answer without a body has its head checked after the transfer. Both paths share one
 * state object, which also records whether a callback ended the exchange on purpose, so that
 * libcurl's resulting write error is not mistaken for a network failure.
 */
#include "net/http_client.hpp"

#include "net/client_errors.hpp"
#include "net/redact.hpp"

#include <algorithm>
#include <cstdlib>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace velk::net {

namespace {

void init_curl_once()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyFree>;

struct ListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, ListFree>;

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// A header line must stay one line: a control character (CR or LF above all) in a name or value could
// smuggle another header or request in. Tab is allowed in values.
bool is_clean_header(Header const& header)
{
    auto const clean = [](std::string_view text, bool tab_ok) {
        return std::ranges::none_of(text, [&](char c) {
            // Where char is signed, bytes from 0x80 up would be negative and count as control
            // characters; the cast lets UTF-8 text through.
            auto const byte = static_cast<unsigned char>(c);
            return (byte < 0x20 && !(tab_ok && c == '\t')) || byte == 0x7F;
        });
    };
    return !header.name.empty() && header.name.find(':') == std::string::npos && clean(header.name, false)
        && clean(header.value, true);
}

// One exchange's state, shared with libcurl's callbacks.
struct Transfer {
    CURL* handle;
    Request const& request;
    HeadCheck const& check;
    Response response;
    // Set before the check runs, so later body chunks do not run it again.
    bool head_done { false };
    // Set when a callback ended the exchange on purpose: a refusal, a skipped body, or the cap reached.
    std::optional<std::string> refusal;
    bool stopped { false };
};

// The text belongs to libcurl, so it is copied here; a null value, such as no redirect target,
// becomes nullopt.
std::optional<std::string> info_text(CURL* handle, CURLINFO info)
{
    char* value = nullptr;
    if (curl_easy_getinfo(handle, info, &value) != CURLE_OK || !value)
        return std::nullopt;
    return std::string(value);
}

ResponseHead read_head(CURL* handle, Request const& request)
{
    ResponseHead head;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
    head.url = info_text(handle, CURLINFO_EFFECTIVE_URL).value_or(request.url);
    curl_header* content_type = nullptr;
    // Request -1 means the last one made, so after followed redirects the headers are those of the
    // final answer.
    if (curl_easy_header(handle, "Content-Type", 0, CURLH_HEADER, -1, &content_type) == CURLHE_OK)
        head.content_type = content_type->value;
    // libcurl reports -1 for an unknown length, which leaves `declared_length` unset.
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0)
        head.declared_length = static_cast<std::uint64_t>(length);
    for (auto const& name : request.read_headers) {
        curl_header* header = nullptr;
        if (curl_easy_header(handle, name.c_str(), 0, CURLH_HEADER, -1, &header) == CURLHE_OK)
            head.headers.push_back({ name, header->value });
    }
    // `redirect_url` is the target libcurl worked out, while `location` keeps the header as the
    // server sent it, which may be relative.
    if (request.redirects == Redirects::Manual && head.status >= 300 && head.status < 400) {
        head.redirect_url = info_text(handle, CURLINFO_REDIRECT_URL);
        curl_header* location = nullptr;
        if (curl_easy_header(handle, "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK)
            head.location = location->value;
    }
    return head;
}

// Runs the head check once, and the declared-length check after it. False ends the exchange.
bool take_head(Transfer& transfer)
{
    if (transfer.head_done)
        return !transfer.stopped;
    transfer.head_done = true;
    transfer.response.head = read_head(transfer.handle, transfer.request);
    auto const& head = transfer.response.head;
    if (transfer.check) {
        auto verdict = transfer.check(head);
        if (!verdict) {
            transfer.refusal = std::move(verdict).error();
            transfer.stopped = true;
            return false;
        }
        // No refusal is set here, so `fetch` returns the head with an empty body as a success.
        if (*verdict == BodyAction::Skip) {
            transfer.stopped = true;
            return false;
        }
    }
    // An answer to HEAD may declare the length of a body it does not send, so that length is
    // neither held against the cap nor reserved.
    bool const has_body = transfer.request.method != Method::Head;
    if (has_body && head.declared_length && *head.declared_length > transfer.request.body_cap) {
        transfer.refusal = client_error_text(ClientFailure::Body, head.url);
        transfer.stopped = true;
        return false;
    }
    if (has_body && head.declared_length)
        transfer.response.body.reserve(static_cast<std::size_t>(*head.declared_length));
    return true;
}

// Counts the body as it arrives and ends the exchange at the cap plus one byte, so a missing or lying
// length never makes us hold more.
std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*>(user);
    if (!take_head(transfer))
        return CURL_WRITEFUNC_ERROR;
    auto const length = size * count;
    auto& body = transfer.response.body;
    // The extra byte tells a full body from one that is too long: with a cap of 10 and 8 bytes
    // held, room is 3, so a chunk of 5 leaves 11 bytes and sets `over_cap`. A body of exactly 10
    // passes. Room is at least 1, since going past the cap ends the exchange.
    auto const room = transfer.request.body_cap + 1 - body.size();
    body.append(data, std::min(length, room));
    if (body.size() > transfer.request.body_cap) {
        transfer.response.over_cap = true;
        transfer.stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return length;
}

// libcurl keeps the pointers to `transfer` and `headers`, so both must outlive the transfer.
bool set_options(Transfer& transfer, curl_slist* headers)
{
    auto* handle = transfer.handle;
    auto const& request = transfer.request;
    bool ok = true;
    // The first failure turns `ok` false and the remaining options are skipped. `value` keeps its
    // exact type through the variadic call, so numeric options need a long, as in `1L`.
    auto const set = [&](CURLoption option, auto value) { ok = ok && curl_easy_setopt(handle, option, value) == CURLE_OK; };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (auto const* ca_file = std::getenv("VELK_TEST_CA_FILE"); ca_file && *ca_file)
        set(CURLOPT_CAINFO, ca_file);
    if (!request.use_proxy)
        set(CURLOPT_PROXY, ""); // an empty proxy overrides the environment's
    // libcurl reads 0 as "no time-out": the shortest wait we ask for is one millisecond.
    auto const millis = [](std::chrono::milliseconds wait) { return std::max(1L, static_cast<long>(wait.count())); };
    set(CURLOPT_TIMEOUT_MS, millis(request.timeout));
    set(CURLOPT_CONNECTTIMEOUT_MS, millis(request.connect_timeout.value_or(request.timeout)));
    // Going past `max_redirects` fails the transfer, which `classify_curl_error` reports as a
    // redirect failure. Without following, a 3xx is an ordinary answer.
    if (request.redirects == Redirects::Follow) {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, request.max_redirects);
        set(CURLOPT_UNRESTRICTED_AUTH, 0L);
    } else {
        set(CURLOPT_FOLLOWLOCATION, 0L);
    }
    if (request.method == Method::Head)
        set(CURLOPT_NOBODY, 1L);
    set(CURLOPT_HTTPHEADER, headers);
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    return ok;
}

}

// Flags 0 let libcurl guess no scheme, so `example.com` is refused.
bool is_web_address(std::string const& url)
{
    std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    char* scheme = nullptr;
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK
        || curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    std::string const text(scheme);
    curl_free(scheme);
    return text == "http" || text == "https";
}

// Each failure comes back as one sentence passed through the redactor. A body over the cap is
// still a success, marked by `over_cap`, unless its declared length already gave it away.
std::expected<Response, std::string> fetch(Request const& request, HeadCheck const& check)
{
    if (!is_web_address(request.url))
        return std::unexpected(client_error_text(ClientFailure::Builder, request.url));
    init_curl_once();
    EasyHandle handle(curl_easy_init());
    if (!handle)
        return std::unexpected(client_error_text(ClientFailure::Builder, request.url));
    HeaderList headers;
    for (auto const& header : request.headers) {
        if (!is_clean_header(header))
            return std::unexpected(client_error_text(ClientFailure::Builder, request.url));
        // "Name:" alone would tell libcurl to drop the header; "Name;" sends it with an empty value.
        auto const line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
        // On failure the append returns null and leaves the old list alone, still owned by
        // `headers`.
        auto* grown = curl_slist_append(headers.get(), line.c_str());
        if (!grown)
            return std::unexpected(client_error_text(ClientFailure::Builder, request.url));
        // Later appends return the same first node; resetting to it again would free the list
        // still in use.
        if (!headers)
            headers.reset(grown);
    }
    Transfer transfer { .handle = handle.get(), .request = request, .check = check };
    if (!set_options(transfer, headers.get()))
        return std::unexpected(client_error_text(ClientFailure::Builder, request.url));

    auto const code = curl_easy_perform(handle.get());
    // Comes before the look at `code`, since a refusal in the body callback also shows up as a
    // write error and its own words would be lost.
    if (transfer.refusal)
        return std::unexpected(redact_secrets(*transfer.refusal));
    // A write error after a deliberate stop means a skipped body or a reached cap, and both return
    // the response.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.stopped)) {
        // Stays 0 when no status line arrived: a time-out then reads "error sending request", but
        // after a 200 it is a body error.
        long status = 0;
        curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
        auto const url = info_text(handle.get(), CURLINFO_EFFECTIVE_URL).value_or(request.url);
        return std::unexpected(client_error_text(classify_curl_error(code, status != 0), url));
    }
    // An answer without a body never reached the write callback: its head is checked now.
    if (!transfer.head_done && !take_head(transfer) && transfer.refusal)
        return std::unexpected(redact_secrets(*transfer.refusal));
    return std::move(transfer.response);
}

}
