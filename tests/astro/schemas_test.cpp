#include "astro/schemas.hpp"
#include "astro_support.hpp"

#include <gtest/gtest.h>

using namespace velk::astro;
using velk::test::write_text;
namespace fs = std::filesystem;

namespace {

class Schemas : public ::testing::Test {
protected:
    void SetUp() override { write_text(root / "astro.config.mjs", ""); }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        auto const schemas = read_astro_schemas(root.path());
        EXPECT_TRUE(schemas) << schemas.error();
        for (auto const& schema : schemas.value_or(std::vector<AstroCollectionSchema> {}))
            out.push_back(schema.name);
        return out;
    }

    velk::test::TempFolder root;
    fs::path folder = root / ".astro/collections";
    velk::test::OpenProject open { root.path() };
};

}

TEST_F(Schemas, NoSyncYetIsAnEmptyList)
{
    EXPECT_EQ(names(), std::vector<std::string> {});
    velk::test::TempFolder outside;
    EXPECT_EQ(read_astro_schemas(outside.path()).error(), "That location is outside the open project.");
}

TEST_F(Schemas, ListsOnlyNamedSchemaFilesSortedByLowerCaseName)
{
    for (auto const* name : { "Docs", "authors", "Blog", "Étoiles" })
        write_text(folder / (std::string(name) + ".schema.json"), "{}");
    write_text(folder / ".schema.json", "{}");
    write_text(folder / ".hidden.schema.json", "{}");
    write_text(folder / "other.json", "{}");
    write_text(folder / "bad.schema.json", "\xFF");
    fs::create_directories(folder / "dir.schema.json");
    fs::create_directories(folder / "nested");
    write_text(folder / "nested/inner.schema.json", "{}");
    EXPECT_EQ(names(), (std::vector<std::string> { "authors", "Blog", "Docs", "Étoiles" }));
}

TEST_F(Schemas, SizeCapAndStaleness)
{
    write_text(folder / "big.schema.json", std::string(schema_size_cap, ' '));
    write_text(folder / "huge.schema.json", std::string(schema_size_cap + 1, ' '));
    EXPECT_EQ(names(), std::vector<std::string> { "big" });
    EXPECT_FALSE(read_astro_schemas(root.path())->front().stale) << "no content configuration";

    write_text(root / "src/content.config.ts", "");
    auto const now = fs::file_time_type::clock::now();
    fs::last_write_time(folder / "big.schema.json", now);
    fs::last_write_time(root / "src/content.config.ts", now + std::chrono::nanoseconds(1000));
    EXPECT_TRUE(read_astro_schemas(root.path())->front().stale);
    fs::last_write_time(root / "src/content.config.ts", now);
    EXPECT_FALSE(read_astro_schemas(root.path())->front().stale) << "the same time is not later";
}
