/*
 * Compresses small texts with Brotli, hands them to an AssetStore as embedded assets and checks
 * what load() answers for request paths: the decoded bytes with a MIME type, or an error sentence.
 */
#include "lib/asset_store.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <vector>

namespace {

std::vector<unsigned char> compress(std::string const& text)
{
    std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
    // Goes in as the capacity of the buffer and comes back as the number of bytes written, which
    // the resize below trims to.
    std::size_t size = out.size();
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<std::uint8_t const*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

TEST(AssetStore, ServesDecodedFilesByPath)
{
    std::string page = "<!doctype html><title>Velk</title>";
    std::string script = "console.log('velk')";
    auto packed_page = compress(page);
    auto packed_script = compress(script);
    // Does not unpack to the 10 bytes declared for it, to reach the error path.
    std::vector<unsigned char> broken { 1, 2, 3 };
    std::vector<velk::EmbeddedAsset> assets {
        { "index.html", packed_page, page.size() },
        { "assets/main-1.js", packed_script, script.size() },
        { "assets/broken.css", broken, 10 },
    };
    velk::AssetStore store(assets);

    struct Row {
        char const* request;
        char const* bytes;
        char const* mime;
    };
    // The empty path and "/" both lead to index.html, and a query is ignored when the file is
    // looked up.
    for (auto row : std::vector<Row> { { "/", page.c_str(), "text/html" }, { "", page.c_str(), "text/html" },
             { "/index.html?x=1", page.c_str(), "text/html" }, { "/assets/main-1.js", script.c_str(), "text/javascript" } }) {
        SCOPED_TRACE(row.request);
        auto served = store.load(row.request);
        ASSERT_TRUE(served.has_value()) << served.error();
        EXPECT_EQ(served->bytes, row.bytes);
        EXPECT_EQ(served->mime_type, row.mime);
    }
    EXPECT_EQ(store.load("/missing.js").error(), "missing.js is not part of Velk's interface.");
    EXPECT_EQ(store.load("/assets/broken.css").error(), "assets/broken.css could not be unpacked.");
}

}
