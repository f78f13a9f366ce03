/*
 * Tests reading and writing of data files, text files, raw bytes and images inside a temporary
 * vault, mainly by comparing exact error texts. The fixture plants two links to a folder outside,
 * one to the directory and one to a single file, and the tests try to get through them by each
 * route. Small helpers reduce a result to "ok", a relative path or its error, so that tables of
 * cases can hold plain strings. The last test sends bytes through the command dispatcher, from
 * base64 text to a file and back to a binary value.
 */
#include "app/all_commands.hpp"
#include "lib/app_context.hpp"
#include "lib/base64.hpp"
#include "lib/dispatcher.hpp"
#include "vault/data_files.hpp"
#include "vault/save_image.hpp"
#include "vault_support.hpp"

#include <gtest/gtest.h>
#include <set>
#include <thread>
#include <unistd.h>

using namespace velk::vault;
using nlohmann::json;
using velk::test::read_text;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class DataFiles : public velk::test::OpenVault {
protected:
    void SetUp() override
    {
        // The base class's set-up has to be called by hand, since this override replaces it.
        OpenVault::SetUp();
        write_text(temp / "outside/secret.json", "{\"secret\":1}");
        fs::create_directory_symlink(temp / "outside", vault / "out");
        fs::create_symlink(temp / "outside/secret.json", vault / "secret.json");
    }

    std::string saved(std::string_view rel_dir, std::string_view name, std::string_view bytes = "img")
    {
        // The span only views the caller's bytes; they stay alive until save_image_unique returns.
        auto const path = save_image_unique(vault, rel_dir, name,
            std::span(reinterpret_cast<std::uint8_t const*>(bytes.data()), bytes.size()));
        return path ? fs::path(*path).lexically_relative(vault).string() : "error: " + path.error();
    }
};

// Drops the value of a success, so reads, which return content, and writes, which return nothing,
// can share one table.
std::string error_of(std::expected<void, std::string> const& result)
{
    return result ? "ok" : result.error();
}

template<typename T>
std::string error_of(std::expected<T, std::string> const& result)
{
    return result ? "ok" : result.error();
}

}

TEST_F(DataFiles, DataFileTypesAndPaths)
{
    // The upper-case extension is accepted, and the three BOM bytes at the front must come back
    // unchanged.
    write_text(vault / "data/Data.JSON", "\xEF\xBB\xBF{ \"a\": 1 }\n");
    write_text(vault / "settings.toml", "a = 1");
    write_text(vault / "notes.md", "# n");
    EXPECT_EQ(read_data_file(vault, "data\\Data.JSON"), "\xEF\xBB\xBF{ \"a\": 1 }\n");
    EXPECT_EQ(read_data_file(vault, "settings.toml"), "a = 1");
    EXPECT_EQ(read_data_file(vault, "notes.md"), "# n");
    struct Row {
        std::string rel;
        std::string read;
        std::string write;
    };
    // Reading allows more types than writing: .toml and .md can be read here but not written. Two
    // dots anywhere in the path are refused, even inside a name such as "a..b.json", and ".json"
    // counts as a name without an extension.
    for (auto const& row : std::vector<Row> {
             { "notes/a..b.json", "invalid path", "invalid path" },
             { "../x.json", "invalid path", "invalid path" },
             { "settings.toml", "ok", "file type not allowed" },
             { "notes.md", "ok", "file type not allowed" },
             { "config", "file type not allowed", "file type not allowed" },
             { ".json", "file type not allowed", "file type not allowed" },
             { "logo.png", "file type not allowed", "file type not allowed" },
             { "data/x.json", "file not found: data/x.json (No such file or directory (os error 2))", "ok" },
             { "out/secret.json", "path escapes vault", "path escapes vault" },
             { "out/new/x.yml", "file not found: out/new/x.yml (No such file or directory (os error 2))",
                 "path escapes vault" },
             { "a:b/x.json", "invalid folder path", "invalid folder path" },
         }) {
        // The read has to come before the write: data/x.json is missing for the read, and the
        // write then creates it.
        EXPECT_EQ(error_of(read_data_file(vault, row.rel)), row.read) << row.rel;
        EXPECT_EQ(error_of(write_data_file(vault, row.rel, "{}")), row.write) << row.rel;
    }
    EXPECT_EQ(read_data_file(vault, "secret.json").error(), "path escapes vault");
    EXPECT_EQ(read_text(temp / "outside/secret.json"), "{\"secret\":1}");
    // A refused write must not leave even its parent folders behind on the far side of the link.
    EXPECT_FALSE(fs::exists(temp / "outside/new"));

    // Missing parent folders inside the vault are created on the way.
    ASSERT_EQ(error_of(write_data_file(vault, "data/new/list.json", "[1]")), "ok");
    EXPECT_EQ(read_text(vault / "data/new/list.json"), "[1]");
}

TEST_F(DataFiles, TextFilesMustExistAndBeText)
{
    write_text(vault / "src/styles/site.css", "a{}");
    write_text(vault / "README", "");
    write_text(vault / "logo.png", "");
    EXPECT_EQ(error_of(write_text_file(vault, vault / "src/styles/site.css", "b{}", std::nullopt)), "ok");
    EXPECT_EQ(read_text(vault / "src/styles/site.css"), "b{}");
    // All three exist, so the refusal is about what they are: no extension, an image, and a
    // folder.
    for (auto const* rel : { "README", "logo.png", "src" })
        EXPECT_EQ(error_of(write_text_file(vault, vault / rel, "x", std::nullopt)), "not an editable text file") << rel;
    // Unlike write_data_file, this call does not create a file that is missing.
    EXPECT_EQ(error_of(write_text_file(vault, vault / "new.css", "x", std::nullopt)), "No such file or directory (os error 2)");
    EXPECT_EQ(error_of(write_text_file(vault, temp / "outside/secret.json", "x", std::nullopt)),
        "path escapes vault");
    // Takes away the write permission for everyone, the owner included.
    fs::permissions(vault / "src/styles/site.css", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(error_of(write_text_file(vault, vault / "src/styles/site.css", "c{}", std::nullopt)),
        "site.css is read-only or in use by another program.");
}

TEST_F(DataFiles, ReadFileBytesCapsAt50Megabytes)
{
    auto const sized = [&](std::string const& name, std::uintmax_t size) {
        write_text(vault / name, "");
        // Grows the empty file with zero bytes, so no 50 MB buffer has to be written by the test.
        fs::resize_file(vault / name, size);
        return vault / name;
    };
    // The cap is 50 * 1024 * 1024 = 52,428,800 bytes and is itself allowed; one byte more is
    // refused, with the real size in the message.
    auto const at_cap = read_file_bytes(vault, sized("at-cap.bin", 52'428'800), std::nullopt);
    ASSERT_TRUE(at_cap) << at_cap.error();
    EXPECT_EQ(at_cap->size(), 52'428'800u);
    EXPECT_EQ(read_file_bytes(vault, sized("over.bin", 52'428'801), std::nullopt).error(),
        "file too large to display (52428801 bytes, cap is 50 MB)");
    // The link leads to a folder, yet the answer is about leaving the vault and not "not a file",
    // so the scope check comes first.
    EXPECT_EQ(read_file_bytes(vault, vault / "out", std::nullopt).error(), "path escapes vault");
    EXPECT_EQ(read_file_bytes(vault, vault, std::nullopt).error(), "not a file");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    ASSERT_EQ(::mkfifo((vault / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(read_file_bytes(vault, vault / "pipe", std::nullopt)) << "a FIFO never holds the call";
}

TEST_F(DataFiles, PathExistsOnlyInsideTheProject)
{
    write_text(vault / "a.md", "");
    fs::create_symlink(vault / "nowhere", vault / "dangling");
    EXPECT_TRUE(path_exists(vault / "a.md"));
    // The link itself counts, even though its target is missing.
    EXPECT_TRUE(path_exists(vault / "dangling"));
    EXPECT_FALSE(path_exists(vault / "b.md"));
    EXPECT_FALSE(path_exists(temp / "outside/secret.json"));
    EXPECT_FALSE(path_exists(vault / "out/secret.json"));
    // Without an open project the answer is false even for a file that is there.
    clear_scope();
    EXPECT_FALSE(path_exists(vault / "a.md"));
}

TEST_F(DataFiles, ImagesAreSavedUnderFreeSlugs)
{
    // A folder holds the name beach-day.png, so the first PNG of that name must become
    // beach-day-1.png.
    fs::create_directories(vault / "img/beach-day.png");
    struct Row {
        std::string rel_dir;
        std::string name;
        std::string saved;
    };
    // The rows share one vault and run in order, so the numbers depend on the rows before.
    // Numbering is per full name: beach-day-1.jpg and beach-day-1.png exist side by side. Folders
    // inside the name are dropped, and the extension is lowered but otherwise kept, so
    // "photo.jpeg" does not become .jpg.
    for (auto const& row : std::vector<Row> {
             { "img", "Beach Day.JPG", "img/beach-day.jpg" },
             { "img", "Beach Day.JPG", "img/beach-day-1.jpg" },
             { "img", "beach day.jpg", "img/beach-day-2.jpg" },
             { "img", "Beach Day.png", "img/beach-day-1.png" },
             { "img", "photo.jpeg", "img/photo.jpeg" },
             { "img", "diagram.SVG", "img/diagram.svg" },
             { "img", "---.png", "img/untitled.png" },
             { "img", "dir/inner.webp", "img/inner.webp" },
             { "a\\b", "x.avif", "a/b/x.avif" },
             { "", "root.gif", "root.gif" },
             { "img", "notes.pdf", "error: file type not allowed: .pdf" },
             { "img", "README", "error: file type not allowed: ." },
             { "img", ".png", "error: file type not allowed: ." },
             { "../up", "x.png", "error: invalid folder path" },
             { "out", "x.png", "error: path escapes vault" },
         }) {
        EXPECT_EQ(saved(row.rel_dir, row.name), row.saved) << row.rel_dir << " " << row.name;
    }
    EXPECT_EQ(read_text(vault / "img/beach-day-1.jpg"), "img");
    EXPECT_FALSE(fs::exists(temp / "outside/x.png"));
}

TEST_F(DataFiles, ConcurrentImageSavesNeverReplaceEachOther)
{
    std::vector<std::string> results(20);
    std::vector<std::thread> threads;
    // Every thread fills its own slot, and the bytes carry the thread's index, so the loop below
    // can tell whose image ended up in which file.
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] { results[i] = saved("img", "Same.png", "bytes " + std::to_string(i)); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(results.begin(), results.end()).size(), results.size());
    for (std::size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(read_text(vault / results[i]), "bytes " + std::to_string(i)) << results[i];
}

// Bytes go in as base64 text and come back as a binary value, which JSON text carries as base64 again.
TEST_F(DataFiles, BinaryPayloadsCrossTheDispatcherWithoutArraysOfNumbers)
{
    // Declared before the dispatcher built on it, so it is destroyed after it.
    velk::AppContext app;
    velk::Dispatcher dispatcher(app, 2, 1);
    velk::bind_all_commands(dispatcher);
    std::vector<std::uint8_t> bytes(300'000);
    // Gives 0, 138, 25 and so on, repeating only after 251 bytes, so a lost or swapped byte shows
    // up in the comparison.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7919 % 251);
    auto const written = dispatcher.invoke_and_wait("write_binary_file",
        { { "vault", vault.string() }, { "relDir", "img" }, { "name", "Shot.PNG" }, { "bytes", velk::base64_encode(bytes) } });
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(*written, json((vault / "img/shot.png").string()));
    auto const read = dispatcher.invoke_and_wait("read_file_bytes", { { "vault", vault.string() }, { "path", written->get<std::string>() } });
    ASSERT_TRUE(read) << read.error();
    ASSERT_TRUE(read->is_binary());
    EXPECT_EQ(read->get_binary(), bytes);
    // Takes the binary value through its base64 text form and back.
    EXPECT_EQ(velk::base64_decode(velk::bytes_as_base64(*read).get<std::string>()), bytes);

    // An array of numbers is refused as the payload; only the base64 string form is taken.
    auto const numbers = dispatcher.invoke_and_wait("write_binary_file",
        { { "vault", vault.string() }, { "relDir", "img" }, { "name", "a.png" }, { "bytes", json::array({ 1, 2 }) } });
    EXPECT_FALSE(numbers);
    auto const exists = dispatcher.invoke_and_wait("path_exists", { { "path", (vault / "img/shot.png").string() } });
    // A failed call becomes JSON null here, which differs from true and so fails the check.
    EXPECT_EQ(exists.value_or(nullptr), json(true));
}
