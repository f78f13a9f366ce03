// The component scan over components written by others: Starlight's user components, astro-pure's user
// components and the astro-accelerator theme's components reached through its path aliases.

#include "astro/component_scan.hpp"
#include "astro_support.hpp"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace velk::astro;
namespace fs = std::filesystem;

namespace {

// Opens the site as a project for as long as the scan runs and returns the components found in
// `dir`, a path relative to the site. A failed scan is recorded as a test failure and gives an
// empty list, so the caller's own checks still run.
std::vector<ComponentInfo> scan_site(fs::path const& site, std::string const& dir)
{
    // Adds a failure without ending the test, so the message about the fixtures appears ahead of
    // the failures that follow from it.
    if (!fs::exists(site))
        ADD_FAILURE() << site << " is missing: install the fixtures with `npm ci --ignore-scripts`";
    velk::test::OpenProject open(site);
    auto components = scan_components(site, dir);
    EXPECT_TRUE(components) << components.error();
    return components.value_or(std::vector<ComponentInfo> {});
}

// Keeps the order of the scan, so comparing the result with a list also checks that order.
std::vector<std::string> names(std::vector<ComponentInfo> const& components)
{
    std::vector<std::string> out;
    for (auto const& component : components)
        out.push_back(component.name);
    return out;
}

// The reference points into `components`, which therefore has to outlive it; a temporary list must
// not be passed.
ComponentInfo const& named(std::vector<ComponentInfo> const& components, std::string_view name)
{
    // Static so that a reference can still be returned when no component has the name. The caller
    // then compares against empty fields instead of reading past the end.
    static ComponentInfo const none;
    auto const found = std::ranges::find(components, name, &ComponentInfo::name);
    EXPECT_NE(found, components.end()) << name;
    return found == components.end() ? none : *found;
}

// Builds an expected prop. The type and the default are source text, so a string default keeps its
// quotes: `'a'` in the script is expected as "'a'".
PropInfo prop(std::string name, std::string type, bool optional = false, std::optional<std::string> default_value = {})
{
    return { std::move(name), std::move(type), optional, std::move(default_value) };
}

}

TEST(RealSiteComponents, StarlightUserComponents)
{
    // Resolves symbolic links, so the site is opened under its real path. `fs::canonical` throws
    // when the path does not exist.
    auto const site = fs::canonical(velk::test::astro_fixtures() / "@astrojs/starlight");
    auto const components = scan_site(site, "user-components");
    EXPECT_EQ(names(components), (std::vector<std::string> { "Aside", "Badge", "Card", "CardGrid", "FileTree", "Icon",
                                     "LinkButton", "LinkCard", "Steps", "TabItem", "Tabs" }));
    auto const& card = named(components, "Card");
    EXPECT_EQ(card.props, (std::vector<PropInfo> { prop("icon", "StarlightIcon", true), prop("title", "string") }));
    EXPECT_TRUE(card.accepts_children);
    // No alias is expected here, so the import path is the file's path relative to the site.
    EXPECT_EQ(card.import_path, "user-components/Card.astro");
    EXPECT_EQ(card.framework, "astro");
    // `type Props = BadgeComponentProps & HTMLAttributes<'span'>;` has no members of its own: the props are
    // those its script destructures from what it validates, not the members of that destructuring.
    EXPECT_EQ(named(components, "Badge").props, (std::vector<PropInfo> { prop("text", "unknown"), prop("variant", "unknown"),
                                                    prop("size", "unknown"), prop("class", "unknown") }));
    EXPECT_EQ(named(components, "LinkButton").props.front(), prop("href", "string | URL"));
    EXPECT_FALSE(named(components, "Tabs").accepts_children);
}

TEST(RealSiteComponents, AstroPureUserComponents)
{
    velk::test::TempFolder releases;
    // The macro is a string literal that joins its neighbours at compile time. Both paths are in
    // single quotes for the shell, and only standard output is discarded, so error messages remain
    // visible.
    auto const command = std::string("bash '" VELK_SOURCE_DIR "/tests/theme_update/fetch_real_releases.sh' '")
        + releases.path().string() + "' >/dev/null";
    // Fatal, because without the unpacked releases there is nothing to scan.
    ASSERT_EQ(std::system(command.c_str()), 0) << "npm pack of the pinned astro-pure releases failed";
    auto const components = scan_site(releases / "astro-pure-1.4.9", "components/user");
    EXPECT_EQ(names(components), (std::vector<std::string> { "Aside", "Button", "Card", "CardList", "CardListChildren",
                                     "Collapse", "FormattedDate", "Icon", "Label", "MdxRepl", "Spoiler", "Steps", "Svg",
                                     "TabItem", "Tabs", "Timeline" }));
    // A polymorphic alias (`Polymorphic<{ as: Tag }> & {...}`) gives way to the destructuring and its defaults.
    EXPECT_EQ(named(components, "Button").props,
        (std::vector<PropInfo> { prop("as", "unknown", true, "'a'"), prop("class", "unknown"), prop("title", "unknown"),
            prop("href", "unknown"), prop("variant", "unknown", true, "'button'") }));
    // Here the declared members are used, so types and optional marks come from the declaration,
    // and `TimelineEvent[]` stays as written.
    EXPECT_EQ(named(components, "Timeline").props,
        (std::vector<PropInfo> { prop("class", "string", true), prop("events", "TimelineEvent[]") }));
    EXPECT_EQ(named(components, "Collapse").import_path, "components/user/Collapse.astro");
    EXPECT_TRUE(named(components, "Spoiler").accepts_children);
}

TEST(RealSiteComponents, AcceleratorThemeThroughItsAliases)
{
    auto const site = fs::canonical(velk::test::astro_fixtures() / "astro-accelerator");
    // An empty folder name stands for the default components folder. A site without that folder
    // gives an empty list, not an error.
    EXPECT_TRUE(scan_site(site, "").empty()) << "the theme keeps no src/components folder";
    auto const components = scan_site(site, "src/themes/accelerator/components");
    EXPECT_EQ(components.size(), 22u);
    // The alias replaces the whole folder part, so a file `Header.astro` in the theme's folder is
    // imported as `@components/Header.astro`.
    for (auto const& component : components)
        EXPECT_EQ(component.import_path, "@components/" + fs::path(component.file_path).filename().string());
    auto const& recent = named(components, "RecentlyPublished");
    EXPECT_EQ(recent.props, (std::vector<PropInfo> { prop("lang", "string", true), prop("count", "number"),
                                prop("path", "string", true) }));
    EXPECT_TRUE(named(components, "TimelineEvent").accepts_children);
    EXPECT_FALSE(named(components, "Header").accepts_children);
}
