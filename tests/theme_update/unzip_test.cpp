/*
 * Feeds unzip archives built in memory and checks which entries survive, under which paths, and
 * what error a bad archive gives. Some archives are damaged after they are built, by flipping a
 * byte or rewriting the size recorded for an entry. The two memory tests run unzip in a forked
 * child and bound its peak, because a peak measured in the test process would include whatever ran
 * before.
 */
#include "archive_maker.hpp"
#include "theme_update/unzip.hpp"

#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace velk::theme_update;
using velk::test::ArchiveEntry;
using velk::test::make_archive;

namespace {

// Three forms of pattern: a whole folder, a name with a trailing star, and a trailing star below a
// folder.
std::vector<std::string> const user_paths = { "src/content", ".env*", "public/favicon*" };

// Runs `work` in a child process and answers its peak memory in KiB, or -1 when `work` answered false.
long peak_kib_of(std::function<bool()> const& work)
{
    auto const pid = ::fork();
    // _exit skips exit handlers and the flushing of stdio buffers copied from the parent, which
    // could otherwise print the parent's pending output twice.
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    rusage usage {};
    // wait4 reports the usage of this one child. A failed fork, or a child ended by a signal, also
    // answers -1, so a crash cannot pass for a low peak.
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return usage.ru_maxrss;
}

}

TEST(ArchiveMaker, IsDeterministic)
{
    // One entry is compressed and one stored, so both ways of packing are covered.
    std::vector<ArchiveEntry> const entries = { { "a/x.txt", "hello" }, { "a/y.bin", std::string(1000, 'y'), true } };
    EXPECT_EQ(make_archive(entries), make_archive(entries));
}

TEST(Unzip, DropsTheTopFolderAndEveryNameAnUpdateMustNotWrite)
{
    struct Row {
        char const* name;
        std::vector<ArchiveEntry> entries;
        std::vector<std::string> kept;
    };
    // The top folder goes only when every entry shares it, and names are judged after that. "dist"
    // is dropped at the top of the site but kept in src/dist, while ".git" is dropped at any depth
    // and in any case. User paths match whole parts: src/content covers its posts but not
    // src/contents.md, and public/favicon* does not reach public/img. Kept paths are expected in
    // sorted order.
    Row const rows[] = {
        { "top folder",
            { { "fancy-1a2b3c/", "" }, { "fancy-1a2b3c/package.json", "{}" }, { "fancy-1a2b3c/src/pages/index.astro", "x" } },
            { "package.json", "src/pages/index.astro" } },
        { "no shared top folder", { { "fancy/package.json", "{}" }, { "README.md", "r" } },
            { "README.md", "fancy/package.json" } },
        { "dropped names",
            { { "t/node_modules/x/index.js", "" }, { "t/dist/index.html", "" }, { "t/docs/.obsidian/app.json", "" },
                { "t/.velk/types.json", "" }, { "t/src/../x", "" }, { "t/src/./x", "" }, { "t/a//b", "" },
                { "t/C:/x", "" }, { "t/x/.git/config", "" }, { "t/.GIT/config", "" }, { "t/a/.Git", "" },
                { "t/src/dist/x.js", "kept" }, { "t/.gitignore", "kept" } },
            { ".gitignore", "src/dist/x.js" } },
        { "user paths",
            { { "t/src/content/blog/post.md", "" }, { "t/.env.production", "" }, { "t/public/favicon.png", "" },
                { "t/src/contents.md", "" }, { "t/public/img/favicon.png", "" } },
            { "public/img/favicon.png", "src/contents.md" } },
        // No shared top folder: a leading "/" goes, which leaves the name inside the site.
        { "absolute and drive names",
            { { "/etc/passwd", "" }, { "C:\\windows\\x", "" }, { "..\\..\\x", "" }, { "\\srv\\y", "" } },
            { "etc/passwd", "srv/y" } },
        { "link entries", { { "t/a.txt", "a" }, { "t/link", "/etc/passwd", false, true }, { "t/ok", "" } },
            { "a.txt", "ok" } },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const files = unzip(make_archive(row.entries), user_paths);
        ASSERT_TRUE(files) << files.error();
        EXPECT_EQ(files->paths(), row.kept);
    }
}

TEST(Unzip, KeepsContentAndTheLastOfTwoSamePaths)
{
    // A backslash separates folders too, so "t\a.txt" and "t/a.txt" are one path and the later
    // content wins. The binary content needs its length given, since it starts with a zero byte.
    auto const archive = make_archive({ { "t/a.txt", "first" }, { "t/b.bin", std::string("\0\xFF\x01", 3), true },
        { "t\\a.txt", "second" } });
    auto const files = unzip(archive, {});
    ASSERT_TRUE(files) << files.error();
    EXPECT_EQ(files->read_all(), (FileMap { { "a.txt", "second" }, { "b.bin", std::string("\0\xFF\x01", 3) } }));
    EXPECT_EQ(files->read("c.txt"), std::nullopt);
}

TEST(Unzip, RefusesDamagedAndOversizedArchives)
{
    std::vector<ArchiveEntry> many(max_release_entries + 1);
    for (std::size_t index = 0; index < many.size(); ++index)
        many[index] = { "t/src/content/" + std::to_string(index), "", true };
    auto const good = make_archive({ { "t/a.txt", std::string(5000, 'a') }, { "t/b.txt", "b" } });
    auto crc = make_archive({ { "t/a.txt", "stored content", true } });
    // Flips one bit of the content while the recorded checksum stays. The entry is stored, not
    // compressed, so its text can be found in the archive.
    crc[crc.find("stored content")] ^= 1;
    auto longer = good;
    // The entry really holds 5000 bytes, so 4999 records one too few and 5001 below one too many.
    velk::test::set_recorded_size(longer, 0, 4999);
    auto shorter = good;
    velk::test::set_recorded_size(shorter, 0, 5001);

    auto two_halves = make_archive({ { "t/a", "a" }, { "t/b", "b" } });
    // Either size alone is within the limit; for an even limit the two add up to one byte more
    // than it.
    velk::test::set_recorded_size(two_halves, 0, max_release_bytes / 2 + 1);
    velk::test::set_recorded_size(two_halves, 1, max_release_bytes / 2);

    struct Row {
        char const* name;
        std::string archive;
        std::string_view error;
    };
    Row const rows[] = {
        { "not a zip", "PK\x03\x04 not really", unreadable_zip_error },
        { "empty", "", unreadable_zip_error },
        { "truncated", good.substr(0, good.size() - 10), unreadable_zip_error },
        // Skipped entries count toward the entry limit all the same.
        { "50,001 entries", make_archive(many), too_many_files_error },
        { "CRC mismatch", crc, unreadable_zip_error },
        { "yields more than recorded", longer, unreadable_zip_error },
        { "honestly too large", make_archive({ { "t/big", "", false, false, max_release_bytes + 1 } }), too_large_error },
        { "two entries together too large", two_halves, too_large_error },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const files = unzip(row.archive, {});
        ASSERT_FALSE(files);
        EXPECT_EQ(files.error(), row.error);
    }
    auto const read_short = unzip(shorter, {});
    // Refusing the archive and reading the file are both accepted; what may not happen is content
    // longer than the 5000 bytes that exist.
    EXPECT_FALSE(read_short && read_short->read("a.txt")->size() > 5000);
    // Skipped entries do not count toward the size limit.
    auto skipped = make_archive({ { "t/src/content/big", "x" }, { "t/a", "a" } });
    velk::test::set_recorded_size(skipped, 0, max_release_bytes + 1);
    ASSERT_TRUE(unzip(skipped, { "src/content" }));
}

// A forged small size over a huge Deflate stream (1 GiB of zeros in about 1 MiB): libzip would hand all of it
// over, so only the reader's own bound keeps memory down. Runs in a child, whose peak memory is its own.
TEST(Unzip, LyingSizesCostLittleMemory)
{
    auto bomb = make_archive({ { "t/a.txt", "a" }, { "t/bomb", "", false, false, std::uint64_t { 1 } << 30 } });
    // Entry 1 now claims 1000 bytes, so reading has to stop soon after that and not at the real
    // end.
    velk::test::set_recorded_size(bomb, 1, 1000);
    auto const peak = peak_kib_of([&] {
        auto const files = unzip(bomb, {});
        return !files && files.error() == unreadable_zip_error;
    });
    // -1 means the expected error did not come back; it must be ruled out first, as it would also
    // satisfy the upper bound.
    ASSERT_GE(peak, 0);
    // 200 MiB in KiB, about a fifth of what the stream unpacks to.
    EXPECT_LT(peak, 200 * 1024) << "peak KiB";
}

// A release just under the limit (390 MiB of zeros, from an archive of under 2 MiB) unpacks to disk: memory
// holds a buffer, not the release. Runs in a child, whose peak memory is its own.
TEST(Unzip, AReleaseUnpacksToDiskNotToMemory)
{
    // 130 MiB, three times over, makes the 390 MiB.
    constexpr std::uint64_t part = 130ULL << 20;
    auto const archive = make_archive({ { "t/package.json", "{}" }, { "t/a.bin", "", false, false, part },
        { "t/b.bin", "", false, false, part }, { "t/c.bin", "", false, false, part } });
    auto const peak = peak_kib_of([&] {
        auto const files = unzip(archive, {});
        return files && files->paths() == std::vector<std::string> { "a.bin", "b.bin", "c.bin", "package.json" }
            && files->read("package.json") == "{}";
    });
    ASSERT_GE(peak, 0) << "the release did not unpack";
    // 100 MiB is less than one part, so holding even a single unpacked file in memory would fail.
    EXPECT_LT(peak, 100 * 1024) << "peak KiB";
}
