/*
 * Checks how pictures get into an open vault: import_image copies an outside file in under a
 * derived name, and overwrite_image puts new bytes into an image that is already there. The tests
 * set up their files, run a table of cases against one vault and compare the returned path or the
 * exact error text. Refusals are checked on disk as well, against a tree_of snapshot or by reading
 * files back.
 */
#include "content/image_files.hpp"
#include "content/image_support.hpp"
#include "vault/vault_support.hpp"

#include <fmt/format.h>

namespace velk::content {
namespace {

namespace fs = std::filesystem;
using ImageFiles = test::OpenVault;

// The span only borrows the text, so the string must outlive it. A temporary made from a literal,
// as in bytes_of("new"), lives until the end of the full expression, which covers the call.
std::span<std::uint8_t const> bytes_of(std::string const& text)
{
    return { reinterpret_cast<std::uint8_t const*>(text.data()), text.size() };
}

TEST_F(ImageFiles, ImportNamesTheCopyFromTheHintOrTheSource)
{
    auto const outside = temp / "outside";
    test::write_text(outside / "Photo.JPEG", "jpeg");
    test::write_text(outside / "Diagram.svg", "<svg/>");
    test::write_text(outside / "shot.png", "png");
    // The saved name must come from the link, link.png, while the content comes from shot.png
    // behind it.
    fs::create_symlink(outside / "shot.png", outside / "link.png");
    struct Case {
        char const* source;
        char const* rel_dir;
        char const* hint;
        char const* saved;
    };
    // Order matters, since the cases share one vault. The first takes photo.jpeg, so the second,
    // whose blank hint counts as none, gets photo-1.jpeg. Photo.JPEG is the source three times, so
    // an import must leave its source in place.
    for (auto const& [source, rel_dir, hint, saved] : std::initializer_list<Case> {
             { "Photo.JPEG", "", "", "photo.jpeg" },
             { "Photo.JPEG", "", " ", "photo-1.jpeg" },
             { "Photo.JPEG", "images", "Beach Day", "images/beach-day.jpeg" },
             { "Diagram.svg", "a/b", "", "a/b/diagram.svg" },
             { "link.png", "", "", "link.png" },
         }) {
        auto const result = import_image(vault, rel_dir, hint, outside / source);
        ASSERT_TRUE(result) << source << ": " << result.error();
        EXPECT_EQ(*result, (vault / saved).string());
        EXPECT_EQ(test::read_text(*result), test::read_text(outside / source));
    }
}

TEST_F(ImageFiles, ImportRefusalsLeaveTheVaultAsItWas)
{
    auto const outside = temp / "outside";
    test::write_text(outside / "x.bmp", "bmp");
    test::write_text(outside / "README", "text");
    test::write_text(outside / ".png", "dot file");
    fs::create_directories(outside / "folder.png");
    test::write_text(outside / "ok.png", "png");
    std::ofstream(outside / "exact.png").close();
    fs::resize_file(outside / "exact.png", image_size_cap);
    std::ofstream(outside / "over.png").close();
    // The cap is 20 * 1,048,576 = 20,971,520 bytes, so one byte more gives the 20971521 quoted in
    // the expected error.
    fs::resize_file(outside / "over.png", image_size_cap + 1);
    test::write_text(vault / "keep.md", "# keep");
    auto const before = test::tree_of(vault);
    struct Case {
        fs::path source;
        char const* rel_dir;
        std::string error;
    };
    // README and .png both report a bare dot, because a path has an empty extension when its name
    // has no dot or only a leading one.
    for (auto const& [source, rel_dir, error] : std::initializer_list<Case> {
             { outside / "x.bmp", "", "file type not allowed: .bmp" },
             { outside / "README", "", "file type not allowed: ." },
             { outside / ".png", "", "file type not allowed: ." },
             { outside / "folder.png", "", "not a file" },
             { outside / "gone.png", "", "No such file or directory (os error 2)" },
             { outside / "over.png", "", "image too large (20971521 bytes, cap is 20 MB)" },
             { outside / "ok.png", "../escape", "invalid folder path" },
         }) {
        auto const result = import_image(vault, rel_dir, "", source);
        ASSERT_FALSE(result) << source;
        EXPECT_EQ(result.error(), error) << source;
        EXPECT_EQ(test::tree_of(vault), before) << source;
    }
    // A folder made for ../escape would lie outside the vault, where the tree comparison cannot
    // see it.
    EXPECT_FALSE(fs::exists(temp / "escape"));
    auto const outside_vault = import_image(outside, "", "", outside / "ok.png");
    ASSERT_FALSE(outside_vault);
    EXPECT_EQ(outside_vault.error(), "That location is outside the open project.");

    // This runs last because it succeeds and adds a file, after which the vault no longer equals
    // the snapshot.
    auto const exact = import_image(vault, "", "", outside / "exact.png");
    ASSERT_TRUE(exact) << exact.error();
    EXPECT_EQ(fs::file_size(*exact), image_size_cap);
}

TEST_F(ImageFiles, OverwriteReplacesOnlyAnImageInTheVault)
{
    test::write_text(vault / "img/photo.PNG", "old");
    test::write_text(vault / "note.md", "# note");
    fs::create_directories(vault / "folder.png");
    test::write_text(temp / "outside.png", "outside");
    fs::create_symlink(temp / "outside.png", vault / "img/link.png");

    // No cap applies to a shrunk copy written back.
    std::string const big(image_size_cap + 10, 'x');
    ASSERT_TRUE(overwrite_image(vault, vault / "img/photo.PNG", bytes_of(big)));
    EXPECT_EQ(fs::file_size(vault / "img/photo.PNG"), big.size());

    struct Case {
        fs::path path;
        std::string error;
    };
    for (auto const& [path, error] : std::initializer_list<Case> {
             { vault / "note.md", "not an image in the vault" },
             { vault / "folder.png", "not an image in the vault" },
             { vault / "gone.png", "No such file or directory (os error 2)" },
             { temp / "outside.png", "path escapes vault" },
             { vault / "img/link.png", "path escapes vault" },
         }) {
        auto const result = overwrite_image(vault, path, bytes_of("new"));
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error(), error) << path;
    }
    // The link img/link.png leads to outside.png, so a write that followed it would show up here.
    EXPECT_EQ(test::read_text(vault / "note.md"), "# note");
    EXPECT_EQ(test::read_text(temp / "outside.png"), "outside");
}

}
}
