#include "content/image_download.hpp"
#include "content/image_files.hpp"
#include "content/image_support.hpp"
#include "net/fake_server.hpp"
#include "vault/vault_support.hpp"

#include <fmt/format.h>

namespace velk::content {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::FakeServer;
using test::ScopedEnv;

json image(std::string_view type, std::string const& body)
{
    std::string hex;
    for (unsigned char c : body)
        hex += fmt::format("{:02x}", c);
    return { { "headers", { { "Content-Type", type } } }, { "body_hex", hex } };
}

json redirect(std::string const& location, int status = 302)
{
    return { { "status", status }, { "headers", { { "Location", location } } } };
}

class ImageDownload : public test::OpenVault {
protected:
    // A file of exactly `size` bytes that sniffs as a PNG.
    fs::path png_file(std::string const& name, std::uintmax_t size) const
    {
        auto const path = temp / name;
        test::write_text(path, test::png_bytes);
        fs::resize_file(path, size);
        return path;
    }

    test::LoopbackDirect direct;
    FakeServer server;
};

TEST_F(ImageDownload, SavesCheckedImagesUnderTheHintsSlug)
{
    auto const exact = png_file("exact.png", image_size_cap);
    server.set_routes({
        { "/a.png", image("image/png", test::png_bytes) },
        { "/b", image("Image/JPEG; charset=binary", test::jpeg_bytes) },
        { "/c", image("image/jpg", test::jpeg_bytes) },
        { "/d", image("image/gif", test::gif_bytes) },
        { "/e", image("image/avif", test::avif_bytes) },
        { "/dl/photo.WEBP", image("application/octet-stream", test::webp_bytes) },
        { "/untyped.png", { { "body_hex", "89504e470d0a1a0a0000000d49484452" } } },
        { "/exact", { { "headers", { { "Content-Type", "image/png" } } }, { "file", exact.string() } } },
        { "/exact-chunked", { { "headers", { { "Content-Type", "image/png" } } }, { "file", exact.string() }, { "chunked", true } } },
        { "/r1", redirect("/r2") },
        { "/r2", redirect(server.url("/r3"), 301) },
        { "/r3", redirect("r4", 307) },
        { "/r4", redirect("/a.png", 308) },
    });
    struct Case {
        std::string target;
        char const* hint;
        char const* saved;
    };
    for (auto const& [target, hint, saved] : std::initializer_list<Case> {
             { "/a.png", "Hero Shot", "img/hero-shot.png" },
             { "/b", "", "img/untitled.jpg" },
             { "/c", "c", "img/c.jpg" },
             { "/d", "d", "img/d.gif" },
             { "/e", "e", "img/e.avif" },
             { "/dl/photo.WEBP?size=large#top", "f", "img/f.webp" },
             { "/untyped.png", "g", "img/g.png" },
             { "/exact", "h", "img/h.png" },
             { "/exact-chunked", "i", "img/i.png" },
             { "/r1", "after four redirects", "img/after-four-redirects.png" },
         }) {
        auto const result = download_image(vault, "img", hint, server.url(target));
        ASSERT_TRUE(result) << target << ": " << result.error();
        EXPECT_EQ(*result, (vault / saved).string()) << target;
    }
    EXPECT_EQ(test::read_text(vault / "img/hero-shot.png"), test::png_bytes);
    EXPECT_EQ(fs::file_size(vault / "img/h.png"), image_size_cap);
    EXPECT_EQ(fs::file_size(vault / "img/i.png"), image_size_cap);
    for (auto const& request : server.requests())
        EXPECT_FALSE(FakeServer::header(request, "User-Agent")) << request["line"];
}

TEST_F(ImageDownload, EveryRefusalIsOneSentenceAndWritesNothing)
{
    auto const over = png_file("over.png", image_size_cap + 1);
    test::ClosedPort closed;
    auto const closed_port = closed.port();
    server.set_routes({
        { "/missing.png", { { "status", 404 }, { "body", "not here" } } },
        { "/teapot.png", { { "status", 599 } } },
        { "/svg.png", image("image/svg+xml", "<svg/>") },
        { "/page.png", image("text/html; charset=utf-8", "<html></html>") },
        { "/declared-over", { { "headers", { { "Content-Type", "image/png" } } }, { "file", over.string() } } },
        { "/lying-length", { { "headers", { { "Content-Type", "image/png" } } }, { "body", "x" }, { "length", 99'999'999 } } },
        { "/chunked-over", { { "headers", { { "Content-Type", "image/png" } } }, { "file", over.string() }, { "chunked", true } } },
        { "/dl/download", image("application/octet-stream", test::png_bytes) },
        { "/dl/photo.abcdef", image("", test::png_bytes) },
        { "/pic.svg", { { "body", "<svg/>" } } },
        { "/pic.bmp", { { "body", "BM" } } },
        { "/empty.png", image("image/png", "") },
        { "/markup.png", image("image/png", "\r\n\n  <!DOCTYPE html><html></html>") },
        { "/bom-svg", image("image/png", "\xEF\xBB\xBF<svg xmlns=\"http://www.w3.org/2000/svg\"/>") },
        { "/spaced-svg.png", image("application/octet-stream", "\n  <?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>") },
        { "/bom-page.png", image("application/octet-stream", "\xEF\xBB\xBF<!DOCTYPE html><html><body>x</body></html>") },
        { "/archive.png", image("application/octet-stream", std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "aaaaaaaaaaaaaaaaaaaa") },
        { "/blank.png", image("image/png", " \r\n\t\f ") },
        { "/pdf.png", image("image/png", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n") },
        { "/ftp", redirect("ftp://127.0.0.1/x.png") },
        { "/loop1", redirect("/loop2") },
        { "/loop2", redirect("/loop3") },
        { "/loop3", redirect("/loop4") },
        { "/loop4", redirect("/loop5") },
        { "/loop5", redirect("/a.png") },
        { "/a.png", image("image/png", test::png_bytes) },
    });
    test::write_text(vault / "img/existing.png", "keep");
    auto const before = test::tree_of(vault);
    struct Case {
        std::string url;
        std::string error;
    };
    for (auto const& [url, error] : std::initializer_list<Case> {
             { server.url("/missing.png"), "download failed: HTTP 404 Not Found" },
             { server.url("/teapot.png"), "download failed: HTTP 599 <unknown status code>" },
             { server.url("/svg.png"), "SVG images cannot be downloaded into the project." },
             { server.url("/page.png"), "that link is not an image (text/html)" },
             { server.url("/declared-over"), "image too large (20971521 bytes, cap is 20 MB)" },
             { server.url("/lying-length"), "image too large (99999999 bytes, cap is 20 MB)" },
             { server.url("/chunked-over"), "image exceeds the 20 MB cap" },
             { server.url("/dl/download"), "could not determine image type" },
             { server.url("/dl/photo.abcdef"), "could not determine image type" },
             { server.url("/pic.svg"), "image type not allowed: .svg" },
             { server.url("/pic.bmp"), "image type not allowed: .bmp" },
             { server.url("/empty.png"), "empty response body" },
             { server.url("/markup.png"), "that link returned markup, not an image" },
             // What the server's word and the address cannot tell, the bytes do.
             { server.url("/bom-svg"), "SVG images cannot be downloaded into the project." },
             { server.url("/spaced-svg.png"), "SVG images cannot be downloaded into the project." },
             { server.url("/bom-page.png"), "that link returned markup, not an image" },
             { server.url("/archive.png"), "that link is not an image (application/zip)" },
             { server.url("/blank.png"), "that link is not an image (text/plain)" },
             { server.url("/pdf.png"), "that link is not an image (application/pdf)" },
             // A redirect to another scheme is the answer; a fifth redirect is one too many.
             { server.url("/ftp"), "download failed: HTTP 302 Found" },
             { server.url("/loop1"), fmt::format("error following redirect for url ({})", server.url("/loop5")) },
             { "ftp://127.0.0.1/x.png", "only http(s) URLs are allowed" },
             { "no address", "not a valid URL" },
             { fmt::format("http://user:secret@127.0.0.1:{}/x.png?key=abc", closed_port),
                 fmt::format("error sending request for url (http://***@127.0.0.1:{}/x.png?key=***)", closed_port) },
         }) {
        auto const result = download_image(vault, "img", "name", url);
        ASSERT_FALSE(result) << url;
        EXPECT_EQ(result.error(), error) << url;
        EXPECT_EQ(test::tree_of(vault), before) << url;
    }
}

// Each hop alone fits in the time-out; the two together do not.
TEST_F(ImageDownload, TheDeadlineCoversTheWholeChain)
{
    auto slow1 = redirect("/slow2");
    auto slow2 = image("image/png", test::png_bytes);
    slow1["delay"] = slow2["delay"] = 0.5;
    server.set_routes({ { "/slow1", slow1 }, { "/slow2", slow2 } });
    auto const result = fetch_image(server.url("/slow1"), std::chrono::milliseconds(800));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("error sending request for url (" + server.url("/slow"))) << result.error();
}

TEST(ImageDownloadTls, AServerOutsideTheTrustedCasIsNotReached)
{
    test::LoopbackDirect direct;
    FakeServer server(FakeServer::Tls::Yes);
    server.set_routes({ { "/x.png", image("image/png", test::png_bytes) } });
    {
        ScopedEnv ca("VELK_TEST_CA_FILE", server.ca_file().c_str());
        auto const trusted = fetch_image(server.url("/x.png"), std::chrono::seconds(10));
        ASSERT_TRUE(trusted) << trusted.error();
        EXPECT_EQ(trusted->extension, "png");
    }
    ScopedEnv ca("VELK_TEST_CA_FILE", nullptr);
    auto const untrusted = fetch_image(server.url("/x.png"), std::chrono::seconds(10));
    ASSERT_FALSE(untrusted);
    EXPECT_EQ(untrusted.error(), fmt::format("error sending request for url ({})", server.url("/x.png")));
}

}
}
