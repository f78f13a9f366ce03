// libcurl is loaded the first time one of its functions is called, not when a Velk process starts. Linked
// the usual way it brings some thirty libraries of its own (TLS, LDAP, Kerberos, SSH, ...), and mapping and
// relocating them took longer than all of the rest of a velk-cmd run that never touches the network.
//
// Each function Velk calls is defined here under libcurl's own name and hands its arguments to the real
// one, found in the library the first time it is needed.

// The headers' type-checking macros would take the place of the two functions below that take any argument.
#define CURL_DISABLE_TYPECHECK

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <curl/curl.h>
#include <dlfcn.h>

namespace {

// The library's ABI name, the one the build's headers belong to.
constexpr char const* curl_library = "libcurl.so.4";

void* curl_library_handle()
{
    static void* const handle = [] {
        void* opened = ::dlopen(curl_library, RTLD_NOW | RTLD_LOCAL);
        if (!opened) {
            // Installed as a dependency of Velk's package: missing, no process could have started before.
            std::fprintf(stderr, "velk: %s could not be loaded: %s\n", curl_library, ::dlerror());
            std::abort();
        }
        return opened;
    }();
    return handle;
}

// The real `name`, as a pointer of `Function`'s type; looked up once per function.
template <typename Function>
Function* real(char const* name)
{
    void* symbol = ::dlsym(curl_library_handle(), name);
    if (!symbol) {
        std::fprintf(stderr, "velk: %s has no %s\n", curl_library, name);
        std::abort();
    }
    return reinterpret_cast<Function*>(symbol);
}

#define VELK_CURL_REAL(name) static auto* const real_##name = real<decltype(::name)>(#name)

}

extern "C" {

CURLcode curl_global_init(long flags)
{
    VELK_CURL_REAL(curl_global_init);
    return real_curl_global_init(flags);
}

CURL* curl_easy_init()
{
    VELK_CURL_REAL(curl_easy_init);
    return real_curl_easy_init();
}

void curl_easy_cleanup(CURL* handle)
{
    VELK_CURL_REAL(curl_easy_cleanup);
    real_curl_easy_cleanup(handle);
}

CURLcode curl_easy_perform(CURL* handle)
{
    VELK_CURL_REAL(curl_easy_perform);
    return real_curl_easy_perform(handle);
}

// Options take one argument whose kind their number tells, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...)
{
    VELK_CURL_REAL(curl_easy_setopt);
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = real_curl_easy_setopt(handle, option, va_arg(arguments, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        result = real_curl_easy_setopt(handle, option, va_arg(arguments, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        result = real_curl_easy_setopt(handle, option, va_arg(arguments, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        result = real_curl_easy_setopt(handle, option, va_arg(arguments, curl_off_t));
    else
        result = real_curl_easy_setopt(handle, option, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

// Every piece of information is written through the one pointer given.
CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...)
{
    VELK_CURL_REAL(curl_easy_getinfo);
    va_list arguments;
    va_start(arguments, info);
    auto const result = real_curl_easy_getinfo(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLHcode curl_easy_header(CURL* handle, char const* name, size_t index, unsigned int origin, int request, curl_header** header)
{
    VELK_CURL_REAL(curl_easy_header);
    return real_curl_easy_header(handle, name, index, origin, request, header);
}

char* curl_easy_escape(CURL* handle, char const* text, int length)
{
    VELK_CURL_REAL(curl_easy_escape);
    return real_curl_easy_escape(handle, text, length);
}

char* curl_easy_unescape(CURL* handle, char const* text, int length, int* out_length)
{
    VELK_CURL_REAL(curl_easy_unescape);
    return real_curl_easy_unescape(handle, text, length, out_length);
}

void curl_free(void* pointer)
{
    VELK_CURL_REAL(curl_free);
    real_curl_free(pointer);
}

curl_slist* curl_slist_append(curl_slist* list, char const* text)
{
    VELK_CURL_REAL(curl_slist_append);
    return real_curl_slist_append(list, text);
}

void curl_slist_free_all(curl_slist* list)
{
    VELK_CURL_REAL(curl_slist_free_all);
    real_curl_slist_free_all(list);
}

CURLU* curl_url()
{
    VELK_CURL_REAL(curl_url);
    return real_curl_url();
}

void curl_url_cleanup(CURLU* url)
{
    VELK_CURL_REAL(curl_url_cleanup);
    real_curl_url_cleanup(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, char const* content, unsigned int flags)
{
    VELK_CURL_REAL(curl_url_set);
    return real_curl_url_set(url, part, content, flags);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags)
{
    VELK_CURL_REAL(curl_url_get);
    return real_curl_url_get(url, part, content, flags);
}

char const* curl_url_strerror(CURLUcode code)
{
    VELK_CURL_REAL(curl_url_strerror);
    return real_curl_url_strerror(code);
}

}
