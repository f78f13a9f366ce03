// The Astro commands as the interface calls them: by name, with camelCase arguments, through velk-cmd.

#include "support/temp_folder.hpp"

#include <array>
#include <cstdio>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

using nlohmann::json;
using velk::test::write_text;

namespace {

// The status stays -1 unless the process exited by itself. The lines hold standard output and
// standard error together, without their line ends.
struct Outcome {
    int status { -1 };
    std::vector<std::string> lines;
};

// Runs velk-cmd with a fresh app data folder, each command's JSON arguments quoted for the shell.
Outcome run_velk_cmd(velk::test::AppDataHome const& home, std::string const& grant,
    std::vector<std::pair<std::string, json>> const& commands)
{
    // Nothing is escaped inside the quotes, so a text passed here must hold no apostrophe. The
    // double quotes of dumped JSON are left alone by the shell within single ones.
    auto const quote = [](std::string const& text) { return "'" + text + "'"; };
    auto command = fmt::format("XDG_DATA_HOME={} {} --grant {}", quote(home.path().string()), quote(VELK_CMD), quote(grant));
    for (auto const& [name, args] : commands)
        command += " " + name + " " + quote(args.dump());
    // popen hands back standard output only; joining standard error puts texts reported there in
    // the same list of lines.
    command += " 2>&1";
    Outcome outcome;
    std::string output;
    auto* pipe = ::popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    while (auto read = std::fread(buffer.data(), 1, buffer.size(), pipe))
        output.append(buffer.data(), read);
    // The pipe is read to its end first, so the process is not cut off while still writing. pclose
    // then gives a wait status, not an exit code: WEXITSTATUS means something only after
    // WIFEXITED.
    int const raw = ::pclose(pipe);
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        outcome.lines.push_back(line);
    return outcome;
}

}

// Ten commands go through one process and each answers with one line, so the index of a line is
// the index of its command in the list.
TEST(AstroCommands, AreBoundWithTheirArgumentNames)
{
    velk::test::AppDataHome home;
    velk::test::TempFolder site;
    auto const root = site.path().string();
    write_text(site / "astro.config.mjs", "export default { site: 'https://s.example', trailingSlash: 'never' }");
    write_text(site / "src/config.ts", "export const SITE = {\n  title: 'S', // [CONFIG:TITLE]\n};\n");
    write_text(site / "src/content/docs/a.md", "# A");
    write_text(site / ".astro/collections/docs.schema.json", "{}");
    write_text(site / "src/components/ui/hero-card.astro", "---\nconst { title, tone = 'plain' } = Astro.props;\n---\n<slot />");
    auto const config = (site / "src/config.ts").string();

    // Order matters: scan_site_config must see the title S before patch_site_config writes New.
    // The nullptr argument travels as JSON null, with its key present.
    auto const outcome = run_velk_cmd(home, root, {
        { "list_vault", { { "path", root } } },
        { "detect_project", { { "vault", root } } },
        { "resolve_content_root", { { "dir", root } } },
        { "resolve_site_configs", { { "vault", root }, { "projectRoot", root }, { "configFileRel", nullptr } } },
        { "scan_site_config", { { "path", config } } },
        { "patch_site_config", { { "path", config }, { "key", "TITLE" }, { "value", "New" }, { "valueKind", "string" } } },
        { "read_astro_schemas", { { "projectRoot", root } } },
        { "learn_project", { { "vault", root }, { "projectRoot", root } } },
        { "scan_components", { { "projectRoot", root }, { "componentsDir", "src/components" } } },
        { "probe_routes", { { "base", "https://localhost" }, { "routes", { "/" } } } },
    });
    // Stops the test on a wrong count, since the lines below are reached by index, and shows the
    // whole output.
    ASSERT_EQ(outcome.lines.size(), 10u) << fmt::format("{}", fmt::join(outcome.lines, "\n"));
    EXPECT_EQ(outcome.status, 1);
    auto const project = json::parse(outcome.lines[1]);
    EXPECT_EQ(project.at("site"), "https://s.example");
    EXPECT_EQ(project.at("trailingSlash"), "never");
    EXPECT_EQ(json::parse(outcome.lines[2]), (site / "src/content").string());
    EXPECT_EQ(json::parse(outcome.lines[3]).at("hasConfigMarkers"), true);
    EXPECT_EQ(json::parse(outcome.lines[4]).at(0).at("value"), "S");
    // A patch answers null; its effect is checked at the end, in the file itself.
    EXPECT_EQ(outcome.lines[5], "null");
    EXPECT_EQ(json::parse(outcome.lines[6]), json::parse(R"([{"name": "docs", "json": "{}", "stale": false}])"));
    auto const learned = json::parse(outcome.lines[7]);
    EXPECT_EQ(learned.at("collections"), json::parse(R"([{"name": "docs", "folderNotes": 0, "fileNotes": 1, "mdxCount": 0, "mdCount": 1}])"));
    EXPECT_EQ(learned.at("themeFamily"), "unknown");
    auto const components = json::parse(outcome.lines[8]);
    ASSERT_EQ(components.size(), 1u);
    EXPECT_EQ(components[0].at("name"), "HeroCard");
    EXPECT_EQ(components[0].at("importPath"), "src/components/ui/hero-card.astro");
    // Destructuring gives no type, hence "unknown", and the default is kept as source text, with
    // its own quotes.
    EXPECT_EQ(components[0].at("props")[1], json::parse(R"({"name": "tone", "type": "unknown", "optional": true, "default": "'plain'"})"));
    EXPECT_EQ(outcome.lines[9], "probe is dev-server only");
    // Only the text between the quotes changes: the quote style, the comma and the marker comment
    // stay, so the key can be found again.
    EXPECT_EQ(velk::test::read_text(config), "export const SITE = {\n  title: 'New', // [CONFIG:TITLE]\n};\n");
}
