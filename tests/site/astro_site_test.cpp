/*
 * Drives the site code against an installed Astro package: a dev server is started, polled until
 * ready, asked for its page and stopped, and astro sync is run on sound and broken content. The
 * socket helpers pick a port first, and that number is written into the generated Astro config, so
 * a test knows which port to expect or to block. Each test builds its site under its own DevSite,
 * whose app state the start, status and stop calls share. Tests on the fixture class need the
 * installed package, while the last one makes do with a fake site.
 */
#include "dev_site.hpp"
#include "site/astro_sync.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace velk;
using namespace velk::site;
using namespace std::chrono_literals;
using velk::test::DevSite;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// The astro package the tests run, installed by scripts/install-deps.sh.
fs::path const fixture_modules = fs::path(VELK_SOURCE_DIR) / "tests/site/fixtures/node_modules";

// A listening TCP socket on `port` (0: any free one) of 127.0.0.1 or ::1; -1 when it cannot be had.
int listen_on(int family, std::uint16_t port)
{
    // Close-on-exec keeps a dev server started later from inheriting this socket, which would hold
    // the port open after the test closes it.
    int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address {};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    } else {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        // IPV6_V6ONLY leaves the same port number free for a separate IPv4 socket, so the two
        // families can be held side by side. It has to be set before the bind.
        v6->sin6_addr = in6addr_loopback;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        length = sizeof *v6;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads back the port the kernel chose when the socket was bound to port 0. The address is read as
// IPv4, so pass an AF_INET socket.
std::uint16_t port_of(int fd)
{
    sockaddr_in address {};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// A port that is free on both loopback addresses as far as this moment goes.
std::uint16_t free_port()
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        int v4 = listen_on(AF_INET, 0);
        auto port = port_of(v4);
        int v6 = listen_on(AF_INET6, port);
        ::close(v4);
        if (v6 >= 0 || errno == EAFNOSUPPORT) {
            if (v6 >= 0)
                ::close(v6);
            return port;
        }
    }
    // 0 tells the caller that 20 rounds found no port.
    return 0;
}

// The body of a GET over loopback, or nothing.
std::optional<std::string> fetch(std::string const& url)
{
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps proxy settings in the environment from sending a loopback request elsewhere.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // The unary plus turns the lambda into a plain function pointer, which a variadic call such as
    // curl_easy_setopt needs. Returning fewer bytes than were offered would make curl abort the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* sink) {
        static_cast<std::string*>(sink)->append(data, size * count);
        return size * count;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    auto result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A redirect is not followed, so it counts as nothing here, as does an error page.
    if (result != CURLE_OK || status != 200)
        return std::nullopt;
    return body;
}

// A real Astro site with one page and one content collection, its dev server on `port`.
fs::path make_astro_site(DevSite const& site, std::uint16_t port)
{
    auto folder = site.site();
    write_text(folder / "package.json",
        R"({"name":"velk-test-site","private":true,"type":"module","scripts":{"dev":"astro dev","build":"astro build"}})");
    write_text(folder / "astro.config.mjs",
        "import { defineConfig } from 'astro/config';\nexport default defineConfig({ server: { port: " + std::to_string(port)
            + " } });\n");
    // The heading text is only in the front matter, so finding it inside the served page shows
    // that Astro rendered the template.
    write_text(folder / "src/pages/index.astro", "---\nconst title = 'Hello from Velk';\n---\n<html><body><h1>{title}</h1></body></html>\n");
    write_text(folder / "src/content/blog/first.md", "---\ntitle: First\n---\nBody\n");
    // The collection's name, blog, comes back in the schema file that the sync test looks for, and
    // its schema demands the string title that first.md has.
    write_text(folder / "src/content.config.ts",
        "import { defineCollection, z } from 'astro:content';\nimport { glob } from 'astro/loaders';\n"
        "const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }), "
        "schema: z.object({ title: z.string() }) });\nexport const collections = { blog };\n");
    // A link makes the installed package available without copying it into each generated site.
    fs::create_directory_symlink(fixture_modules, folder / "node_modules");
    return folder;
}

// Checks for the installed package before each test; a fatal failure in SetUp keeps the test body
// from running.
class AstroSite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(fixture_modules / "astro/package.json"))
            << "the astro fixture is missing: run scripts/install-deps.sh";
    }
};

}

TEST_F(AstroSite, TheDevServerBecomesReadyServesThePageAndStopsWithItsGroup)
{
    DevSite site;
    auto port = free_port();
    ASSERT_NE(port, 0);
    auto folder = make_astro_site(site, port);
    auto pid = site.start(folder);
    ASSERT_TRUE(pid) << pid.error();

    // Waiting for "exited" as well lets a server that dies early fail the test at once, with its
    // last line, instead of after 90 seconds.
    auto status = site.poll_until([](auto const& s) { return s.state == "ready" || s.state == "exited"; }, 90s);
    ASSERT_EQ(status.state, "ready") << status.last_line.value_or("(no output)");
    EXPECT_EQ(status.port, port);
    auto page = fetch("http://127.0.0.1:" + std::to_string(port) + "/");
    ASSERT_TRUE(page);
    // The tag is matched without its closing bracket, so attributes added to it do not matter.
    EXPECT_NE(page->find("<h1"), std::string::npos);
    EXPECT_NE(page->find("Hello from Velk"), std::string::npos);

    stop_dev_server(*site.app.dev_server, *site.app.dev_log);
    EXPECT_TRUE(velk::test::group_ends(static_cast<pid_t>(*pid))) << "a process of the dev server's group is left";
    EXPECT_FALSE(port_answers(port));
    EXPECT_EQ(site.status().state, "stopped");
}

TEST_F(AstroSite, WithItsPortTakenTheServerAnnouncesTheNextOne)
{
    DevSite site;
    int taken_v4 = -1, taken_v6 = -1;
    std::uint16_t port = 0;
    // free_port has closed its sockets by the time it returns, so another process may take the
    // port before it is bound here. A new port is then tried. taken_v6 may stay -1, since only the
    // IPv4 socket is required.
    for (int attempt = 0; attempt < 20 && taken_v4 < 0; ++attempt) {
        port = free_port();
        taken_v4 = listen_on(AF_INET, port);
        taken_v6 = listen_on(AF_INET6, port);
    }
    ASSERT_GE(taken_v4, 0);
    auto folder = make_astro_site(site, port);
    auto pid = site.start(folder);
    ASSERT_TRUE(pid) << pid.error();

    // Both sockets stay open until the server has settled, otherwise it could still get the
    // configured port.
    auto status = site.poll_until([](auto const& s) { return s.state == "ready" || s.state == "exited"; }, 90s);
    ::close(taken_v4);
    if (taken_v6 >= 0)
        ::close(taken_v6);
    ASSERT_EQ(status.state, "ready") << status.last_line.value_or("(no output)");
    ASSERT_TRUE(status.port);
    // Only a higher port is asked for, not port + 1, because the next one may be in use too.
    EXPECT_GT(*status.port, port);
    // The name localhost lets curl try both loopback addresses, whichever one the server listens
    // on.
    EXPECT_TRUE(fetch("http://localhost:" + std::to_string(*status.port) + "/"));
}

TEST_F(AstroSite, AstroSyncWritesTheGeneratedTypes)
{
    DevSite site;
    auto folder = make_astro_site(site, free_port());
    auto synced = run_astro_sync(folder.string(), "npm");
    ASSERT_TRUE(synced) << synced.error();
    EXPECT_NE(synced->find("Generated"), std::string::npos) << *synced;
    // Two line breaks at most means that a successful sync answers no more than three lines.
    EXPECT_LE(std::ranges::count(*synced, '\n'), 2);
    EXPECT_EQ(synced->find('\x1b'), std::string::npos);
    EXPECT_TRUE(fs::exists(folder / ".astro/types.d.ts"));
    EXPECT_TRUE(fs::exists(folder / ".astro/collections/blog.schema.json"));

    // A failed sync answers the tail of astro's report without its stack frames, so the message and the
    // file astro names under "Location:" are in it.
    auto const has_frame = [](std::string const& text) {
        // Stack frames are looked for at both indents, four spaces and two.
        return text.find("\n    at ") != std::string::npos || text.find("\n  at ") != std::string::npos;
    };
    write_text(folder / "src/content/blog/first.md", "---\ntitle: \"Unclosed\n---\nBody\n");
    auto broken_entry = run_astro_sync(folder.string(), "npm");
    ASSERT_FALSE(broken_entry);
    EXPECT_NE(broken_entry.error().find("double quoted scalar"), std::string::npos) << broken_entry.error();
    EXPECT_NE(broken_entry.error().find("first.md:"), std::string::npos) << broken_entry.error();
    EXPECT_FALSE(has_frame(broken_entry.error())) << broken_entry.error();

    // The entry is made valid again, so the next failure can only come from the config. Its syntax
    // error is on the first line, hence the ":1:" expected below.
    write_text(folder / "src/content/blog/first.md", "---\ntitle: First\n---\nBody\n");
    write_text(folder / "src/content.config.ts", "export const collections = { blog: ; };\n");
    auto failed = run_astro_sync(folder.string(), "npm");
    ASSERT_FALSE(failed);
    EXPECT_LE(std::ranges::count(failed.error(), '\n'), 11);
    EXPECT_NE(failed.error().find("content.config.ts:1:"), std::string::npos) << failed.error();
    EXPECT_FALSE(has_frame(failed.error())) << failed.error();
}

TEST(AstroSync, FailsBeforeRunningWhenItCannotRun)
{
    DevSite site;
    auto folder = site.fake_site("exit 0\n");
    // The folder is complete at this point, so the package manager is the only thing wrong.
    EXPECT_EQ(run_astro_sync(folder.string(), "deno").error(), "unsupported package manager");
    fs::remove(folder / "node_modules");
    EXPECT_EQ(run_astro_sync(folder.string(), "npm").error(), "Dependencies missing. Run `npm install` in:\n" + folder.string());
    // This folder has no node_modules either, so the answer shows that a missing folder is
    // reported ahead of missing dependencies.
    EXPECT_EQ(run_astro_sync((site.temp / "gone").string(), "npm").error(), "No such file or directory (os error 2)");
    // Without astro installed, npm is told not to download it.
    fs::create_directories(folder / "node_modules");
    // An empty node_modules passes the dependency check, so here npm itself runs and gives up.
    auto offline = run_astro_sync(folder.string(), "npm");
    ASSERT_FALSE(offline);
    EXPECT_NE(offline.error().find("canceled"), std::string::npos) << offline.error();
    EXPECT_FALSE(fs::exists(folder / ".astro"));
}
