/*
 * Checks the glob patterns that let a file chooser show extensions in any letter case.
 * any_case_pattern turns each letter into a two-letter set, and the tests match the result against
 * file names with fnmatch.
 */
#include "platform/gtk/file_filter_pattern.hpp"

#include <fnmatch.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace velk::gtk;

namespace {

// Whether the chooser's filter built from `extensions` lets `name` through: GTK matches each pattern as a
// case-sensitive shell glob, as fnmatch does.
bool passes(std::vector<std::string> const& extensions, std::string const& name)
{
    // One matching pattern is enough; an empty list lets nothing through.
    for (auto const& extension : extensions)
        if (fnmatch(any_case_pattern(extension).c_str(), name.c_str(), 0) == 0)
            return true;
    return false;
}

}

TEST(FileFilterPattern, ImagesPassInAnyLetterCaseAndOtherFilesDoNot)
{
    // The interface's "Images" filter.
    std::vector<std::string> const images { "png", "jpg", "jpeg", "gif", "webp", "avif", "svg" };
    // A pattern covers the whole name and needs the dot, so "photo.jpg.txt" and a file called just
    // "jpg" stay hidden.
    struct Row {
        std::string name;
        bool shown;
    } const rows[] {
        { "Beach Trip.JPG", true },
        { "notes.jpg", true },
        { "Scan.JpEg", true },
        { "logo.SVG", true },
        { "packing list.txt", false },
        { "photo.jpg.txt", false },
        { "jpg", false },
        { "archive.PNGX", false },
    };
    for (auto const& row : rows)
        EXPECT_EQ(passes(images, row.name), row.shown) << row.name;
}

TEST(FileFilterPattern, GlobCharactersInAnExtensionAreDropped)
{
    EXPECT_EQ(any_case_pattern("JPG"), "*.[jJ][pP][gG]");
    // A digit has no case and stands as it is.
    EXPECT_EQ(any_case_pattern("m4a"), "*.[mM]4[aA]");
    // Left in, these characters would act as wildcards and widen the filter.
    EXPECT_EQ(any_case_pattern("p*[n]?g"), "*.[pP][nN][gG]");
}
