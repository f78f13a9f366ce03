/*
 * Runs the component scan over small projects built in a temporary folder and checks the records
 * it returns. The fixture opens the folder as the project, since the scan refuses a root outside
 * it, and the tests then write files and scan, often more than once. Results are cached across
 * scans within the process, so tests about caching compare a running count of file reads before
 * and after. The rest covers naming, import paths, props, ordering, and which files and links are
 * left out.
 */
#include "astro/component_scan.hpp"
#include "astro_support.hpp"
#include "support/fifo.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

// Members are built in the order they are declared: the temporary folder must exist before the
// project is opened on it, because the path is made canonical. They go in reverse order, so the
// scope is cleared before the folder is removed.
class ComponentScan : public ::testing::Test {
protected:
    void SetUp() override { write_text(root / "astro.config.mjs", ""); }

    // A failed scan is recorded as a test failure and then yields an empty list, so callers can go
    // on without checking. The error is read only in that case, as the streamed text is evaluated
    // only when the expectation fails.
    std::vector<ComponentInfo> scan(std::optional<std::string> dir = std::nullopt)
    {
        auto components = scan_components(root.path(), dir);
        EXPECT_TRUE(components) << components.error();
        return components.value_or(std::vector<ComponentInfo> {});
    }

    // Component name -> import path, in the order of the scan.
    std::vector<std::pair<std::string, std::string>> names_and_imports(std::optional<std::string> dir = std::nullopt)
    {
        std::vector<std::pair<std::string, std::string>> out;
        for (auto const& component : scan(dir))
            out.emplace_back(component.name, component.import_path);
        return out;
    }

    // The one component of a fresh folder (a fresh path, so no cached result of an earlier call is met).
    ComponentInfo only(std::string const& file, std::string const& text)
    {
        // Earlier cases are removed so that the scan finds one component, whatever ran before in
        // the same test.
        fs::remove_all(folder);
        auto const dir = "case" + std::to_string(++cases);
        write_text(folder / dir / file, text);
        auto const components = scan();
        EXPECT_EQ(components.size(), 1u);
        // The count check above does not stop the test, so an empty result must not reach front().
        return components.empty() ? ComponentInfo {} : components.front();
    }

    velk::test::TempFolder root;
    fs::path folder = root / "src/components";
    velk::test::OpenProject open { root.path() };
    int cases = 0;
};

using Names = std::vector<std::pair<std::string, std::string>>;

}

// Only a lower-case .tsx ending is dropped from the import path here: "card_grid item.JSX" is
// accepted as a component but keeps its ending, as .astro files do.
TEST_F(ComponentScan, NamesFrameworksAndImportPaths)
{
    write_text(folder / "hero-banner.astro", "<div />");
    write_text(folder / "ui/Button.tsx", "export default function Button() {}");
    write_text(folder / "ui/card_grid item.JSX", "");
    write_text(folder / "ui/helpers.ts", "");
    write_text(folder / "notes.md", "");
    // The stem holds separators only, so no component name is left and the file is not listed.
    write_text(folder / "-_.astro", "");
    // These bytes are not valid UTF-8, and the file is left out without failing the scan.
    write_text(folder / "bad.astro", "\xFF\xFE");
    EXPECT_EQ(names_and_imports(), (Names { { "Button", "src/components/ui/Button" },
                                       { "CardGridItem", "src/components/ui/card_grid item.JSX" },
                                       { "HeroBanner", "src/components/hero-banner.astro" } }));

    // Aliases are tried most specific target first; `baseUrl` alone never names an import. They count from
    // the next scan on, though no component changed and none is read again.
    write_text(root / "tsconfig.json", R"({ "compilerOptions": { "baseUrl": ".", "paths": {
        "@components/*": ["src/components/*"], "@ui/*": ["src/components/ui/*"], "@hero": ["src/components/hero-banner.astro"] } } })");
    // Taken after the first scan has filled the cache, so an equal count later shows that the new
    // import paths were worked out without reading a component again.
    auto const reads = component_reads();
    EXPECT_EQ(names_and_imports(), (Names { { "Button", "@ui/Button" }, { "CardGridItem", "@ui/card_grid item.JSX" },
                                       { "HeroBanner", "@hero" } }));
    EXPECT_EQ(component_reads(), reads);

    // The list is sorted by name, so Button is first and HeroBanner last.
    auto const button = scan().front();
    EXPECT_EQ(button.framework, "react");
    EXPECT_EQ(button.file_path, (folder / "ui/Button.tsx").string());
    EXPECT_EQ(scan().back().framework, "astro");
}

// Declared members win over destructuring, which is used when the type yields none. Children are
// accepted when the markup has a slot, a named one included; the text "<slot" between the fences
// does not count. A file without fences is markup throughout.
TEST_F(ComponentScan, AstroPropsAndSlots)
{
    struct Row {
        char const* name;
        char const* text;
        std::vector<PropInfo> props;
        bool children;
    } const rows[] = {
        { "Props interface", "---\ninterface Props {\n  title: string;\n  tone?: 'a' | 'b';\n  count?: number;\n}\n---\n<h1 />",
            { { "title", "string", false, {} }, { "tone", "'a' | 'b'", true, {} }, { "count", "number", true, {} } },
            false },
        { "destructured props with defaults",
            "---\nconst { title, size = 'md', class: className, ...rest } = Astro.props;\n---\n<div><slot name=\"x\" /></div>",
            { { "title", "unknown", false, {} }, { "size", "unknown", true, "'md'" }, { "class", "unknown", false, {} } }, true },
        // An intersection alias has no members to read: the destructuring is used instead.
        { "intersection alias, then a call around Astro.props",
            "---\ntype Props = BadgeProps & HTMLAttributes<'span'>;\nconst {\n  text,\n  variant = 'default',\n} = "
            "parse(Schema,\n  Astro.props);\n---\n<span />",
            { { "text", "unknown", false, {} }, { "variant", "unknown", true, "'default'" } }, false },
        { "slot only in the script", "---\nconst a = '<slot';\n---\n<p />", {}, false },
        { "no fences", "<slot />", {}, true },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const component = only("Card.astro", row.text);
        EXPECT_EQ(component.props, row.props);
        EXPECT_EQ(component.accepts_children, row.children);
    }
}

// Here children come from the props and not from a slot: a member or destructured name "children"
// sets the flag and is taken out of the list, and PropsWithChildren sets it with no such name. In
// the first row only "label" remains.
TEST_F(ComponentScan, ReactPropsAndChildren)
{
    struct Row {
        char const* name;
        char const* text;
        std::vector<std::string> props;
        bool children;
    } const rows[] = {
        { "children member", "interface Props {\n  label: string;\n  children?: ReactNode;\n}\nexport default function Tab(p: Props) {}",
            { "label" }, true },
        { "PropsWithChildren", "export function Tab({ label }: PropsWithChildren<{ label: string }>) {}", { "label" }, true },
        { "arrow function destructuring", "const Tab = ({ label, active = false }) => <b />;", { "label", "active" }, false },
        { "destructured children", "export const Tab = ({ children, label }) => (<b>{children}</b>);", { "label" }, true },
        { "nothing to read", "export default () => null;", {}, false },
    };
    for (auto const& row : rows) {
        SCOPED_TRACE(row.name);
        auto const component = only("Tab.tsx", row.text);
        std::vector<std::string> names;
        for (auto const& prop : component.props)
            names.push_back(prop.name);
        EXPECT_EQ(names, row.props);
        EXPECT_EQ(component.accepts_children, row.children);
    }
}

TEST_F(ComponentScan, RecordAsJson)
{
    write_text(folder / "Chip.astro", "---\nconst { label = 'x' } = Astro.props;\n---\n<slot />");
    // Midnight UTC on 2 January 2024 is 1704153600000 ms; adding 345678 gives the 1704153945678
    // expected below, so a stamp cut to whole seconds would fail.
    fs::last_write_time(folder / "Chip.astro",
        fs::file_time_type::clock::from_sys(std::chrono::sys_days(std::chrono::year(2024) / 1 / 2) + std::chrono::milliseconds(345'678)));
    // Parsing and dumping the expected text brings both sides to the same key order and spacing.
    // Comparing dumps also tells an integer time from a floating-point one, which JSON equality
    // would treat as equal.
    EXPECT_EQ(nlohmann::json(scan()).dump(),
        nlohmann::json::parse(R"([{"name":"Chip","filePath":")" + (folder / "Chip.astro").string()
            + R"(","importPath":"src/components/Chip.astro","framework":"astro","props":[{"name":"label","type":"unknown",)"
              R"("optional":true,"default":"'x'"}],"acceptsChildren":true,"modifiedMs":1704153945678}])")
            .dump());
}

// The files card.astro and Card.astro both become the component Card, so their order can come only
// from the walk. "Émile" ends up after "Zeta" because the order goes by bytes, not by the rules of
// a language: its first byte in UTF-8 is above that of any ASCII letter.
TEST_F(ComponentScan, SortsByLowerCaseNameKeepingWalkOrderForEqualNames)
{
    for (auto const* file : { "zeta.astro", "Émile.astro", "alpha.tsx", "card.astro", "Card.astro", "beta.jsx" })
        write_text(folder / file, "");
    std::vector<std::string> walk_order;
    // A folder is listed in no specified order, so the expected order is read from the same folder
    // instead of being written down.
    for (auto const& entry : fs::directory_iterator(folder))
        if (entry.path().stem() == "card" || entry.path().stem() == "Card")
            walk_order.push_back(entry.path().string());
    std::vector<std::string> files;
    std::vector<std::string> names;
    for (auto const& component : scan()) {
        names.push_back(component.name);
        if (component.name == "Card")
            files.push_back(component.file_path);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "Alpha", "Beta", "Card", "Card", "Zeta", "Émile" }));
    EXPECT_EQ(files, walk_order);
}

// The cap is inclusive: a file of exactly component_size_cap bytes is listed, and one byte more
// leaves it out.
TEST_F(ComponentScan, SkipsHiddenBuildAndOversizedFiles)
{
    write_text(folder / "Keep.astro", "");
    write_text(folder / "node_modules/pkg/Dep.astro", "");
    write_text(folder / ".hidden/Secret.astro", "");
    write_text(folder / ".Dot.astro", "");
    write_text(folder / "dist/Built.astro", "");
    write_text(folder / "Full.astro", std::string(component_size_cap, ' '));
    write_text(folder / "Over.astro", std::string(component_size_cap + 1, ' '));
    // A link inside the project to a large file is held to the cap by what it leads to.
    write_text(root / "assets/large.txt", std::string(component_size_cap + 1, ' '));
    fs::create_symlink(root / "assets/large.txt", folder / "Linked.astro");
    // Opening a pipe for reading waits until something writes to it, so a scan that opened this
    // entry like a normal file would hang.
    ASSERT_EQ(::mkfifo((folder / "Pipe.astro").c_str(), 0600), 0);

    std::vector<std::string> names;
    // Asserted before the names are compared, as they are complete only if the scan came to its
    // end.
    ASSERT_TRUE(velk::test::ends_without_blocking_on(folder / "Pipe.astro", [&] {
        for (auto const& component : scan())
            names.push_back(component.name);
    }));
    EXPECT_EQ(names, (std::vector<std::string> { "Full", "Keep" }));
}

// Both loops lead back to a folder above them, one to the components folder and one to src, so
// following them would never end or would repeat files. One appears twice because folder "a" is
// also reached through the link "c", while Two has a single path.
TEST_F(ComponentScan, LinkLoopsAndLinksOutOfTheProjectAreNotEntered)
{
    velk::test::TempFolder outside;
    write_text(outside / "Foreign.astro", "");
    write_text(folder / "a/One.astro", "");
    write_text(folder / "b/Two.astro", "");
    fs::create_directory_symlink(folder, folder / "a/loop");
    fs::create_directory_symlink(root / "src", folder / "b/up");
    fs::create_directory_symlink(outside.path(), folder / "away");
    fs::create_symlink(outside / "Foreign.astro", folder / "Foreign.astro");
    // A link to a folder inside the project is walked like the folder itself.
    fs::create_directory_symlink(folder / "a", folder / "c");

    std::vector<std::string> names;
    for (auto const& component : scan())
        names.push_back(component.name);
    EXPECT_EQ(names, (std::vector<std::string> { "One", "One", "Two" }));

    // The components folder itself may not lead out of the project either.
    fs::create_directory_symlink(outside.path(), root / "elsewhere");
    // Leading out of the project gives an empty list and not an error: the helper would have
    // recorded a failure for an error.
    EXPECT_TRUE(scan("elsewhere").empty());
}

// component_reads() is a running total that earlier scans also raise, so only differences mean
// anything.
TEST_F(ComponentScan, RescanReadsOnlyChangedFiles)
{
    write_text(folder / "A.astro", "---\ninterface Props { a: string }\n---");
    write_text(folder / "B.astro", "");
    write_text(folder / "C.tsx", "");
    // Fresh paths always miss the cache, so the first scan reads all three.
    auto const before = component_reads();
    auto const first = scan();
    EXPECT_EQ(component_reads() - before, 3u);

    auto const unchanged = component_reads();
    EXPECT_EQ(scan(), first);
    EXPECT_EQ(component_reads(), unchanged);

    write_text(folder / "B.astro", "---\nconst { b } = Astro.props;\n---");
    // The new time is set by hand, because two writes in quick succession may get the same stamp;
    // five seconds past that of A.astro, it cannot be mistaken for the old one.
    fs::last_write_time(folder / "B.astro", fs::last_write_time(folder / "A.astro") + std::chrono::seconds(5));
    auto const touched = component_reads();
    auto const second = scan();
    EXPECT_EQ(component_reads() - touched, 1u);
    ASSERT_EQ(second.size(), 3u);
    // Index 1 is B, as the list is sorted by name.
    EXPECT_EQ(second[1].props, (std::vector<PropInfo> { { "b", "unknown", false, {} } }));
    EXPECT_EQ(second[0], first[0]);
}

// A blank folder argument means src/components, and spaces around a name are trimmed. A folder
// that is missing, or a path that is a file, gives an empty list; only a badly formed path or a
// root outside the project is an error.
TEST_F(ComponentScan, FolderArgumentAndGate)
{
    write_text(folder / "Default.astro", "");
    write_text(root / "src/widgets/Widget.astro", "");
    for (auto const* blank : { "", "  \t" })
        EXPECT_EQ(names_and_imports(blank), (Names { { "Default", "src/components/Default.astro" } }));
    EXPECT_EQ(names_and_imports(" src/widgets "), (Names { { "Widget", "src/widgets/Widget.astro" } }));
    EXPECT_TRUE(scan("src/missing").empty());
    write_text(root / "src/file.astro", "");
    EXPECT_TRUE(scan("src/file.astro").empty());
    // The form of the path is judged, not where it leads: "./src" would stay inside the project
    // and is refused all the same.
    for (auto const* bad : { "..", "src/../..", "./src", "c:x" })
        EXPECT_EQ(scan_components(root.path(), bad).error(), "invalid components directory") << bad;

    velk::test::TempFolder outside;
    // The fixture opened its own root, so this second folder exists but does not belong to the
    // open project.
    EXPECT_EQ(scan_components(outside.path(), std::nullopt).error(), "That location is outside the open project.");
}
