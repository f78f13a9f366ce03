#include <curl/curl.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

struct EasyFree {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

size_t ignore_body(char*, size_t size, size_t count, void*) { return size * count; }

}

// libcurl is loaded on first use, and every kind of option value and every answer reaches it and comes
// back unchanged: numbers, texts, functions, 64-bit sizes and the information read back.
TEST(CurlOnDemand, OptionsOfEveryKindReachTheLibrary)
{
    std::unique_ptr<CURL, EasyFree> handle(curl_easy_init());
    ASSERT_TRUE(handle);
    EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_URL, "https://example.com/a%20b"), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT_MS, 1500L), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &ignore_body), CURLE_OK);
    EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(5'000'000'000)), CURLE_OK);
    // A value the library refuses is refused through the loader too.
    EXPECT_EQ(curl_easy_setopt(handle.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(-1)), CURLE_BAD_FUNCTION_ARGUMENT);

    char* effective = nullptr;
    ASSERT_EQ(curl_easy_getinfo(handle.get(), CURLINFO_EFFECTIVE_URL, &effective), CURLE_OK);
    ASSERT_NE(effective, nullptr);
    EXPECT_STREQ(effective, "https://example.com/a%20b");

    int length = 0;
    char* unescaped = curl_easy_unescape(handle.get(), "a%20b", 0, &length);
    ASSERT_NE(unescaped, nullptr);
    EXPECT_EQ(std::string(unescaped, static_cast<size_t>(length)), "a b");
    curl_free(unescaped);
}

TEST(CurlOnDemand, UrlPartsComeBackFromTheLibrary)
{
    CURLU* url = curl_url();
    ASSERT_NE(url, nullptr);
    EXPECT_EQ(curl_url_set(url, CURLUPART_URL, "https://example.com:8443/docs/?q=1", 0), CURLUE_OK);
    char* host = nullptr;
    ASSERT_EQ(curl_url_get(url, CURLUPART_HOST, &host, 0), CURLUE_OK);
    EXPECT_STREQ(host, "example.com");
    curl_free(host);
    EXPECT_EQ(curl_url_set(url, CURLUPART_PORT, "eighty", 0), CURLUE_BAD_PORT_NUMBER);
    EXPECT_STRNE(curl_url_strerror(CURLUE_BAD_PORT_NUMBER), "");
    curl_url_cleanup(url);
}
