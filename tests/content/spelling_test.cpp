/*
 * Runs the spell checker against its dictionary and a user word file in the application data
 * folder. Each test first constructs AppDataHome, whose folder holds that file, before calling the
 * checker. Words enter through spell_add, which changes the file, and later checks and listings
 * must reflect it.
 */
#include "content/spelling.hpp"
#include "support/temp_folder.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <thread>

namespace velk::content {
namespace {

bool contains(std::vector<std::string> const& list, std::string const& word) { return std::ranges::find(list, word) != list.end(); }

TEST(Spelling, ChecksWithTheDictionaryAndVocabulary)
{
    test::AppDataHome home;
    EXPECT_EQ(spell_check({}).value(), std::vector<std::size_t> {});
    // The answer holds positions, not words: 0 and 2 are unknown, while "house" at 1 is left out.
    EXPECT_EQ(spell_check({ "recieve", "house", "teh" }).value(), (std::vector<std::size_t> { 0, 2 }));
    EXPECT_EQ(spell_check({ "Astro", "pnpm", "frontmatter", "Velk", "wikilinks", "localhost" }).value(), std::vector<std::size_t> {});

    auto suggestions = spell_suggest("recieve");
    ASSERT_TRUE(suggestions) << suggestions.error();
    EXPECT_TRUE(contains(*suggestions, "receive"));
    EXPECT_LE(spell_suggest("aaaaaaaaa").value().size(), 6u);
    EXPECT_LE(spell_suggest("tme").value().size(), 6u);
}

TEST(Spelling, UserDictionaryGrowsAndShrinks)
{
    test::AppDataHome home;
    auto const file = home.folder() / "velk-user-dictionary.txt";
    EXPECT_TRUE(spell_user_words().empty());
    EXPECT_EQ(spell_check({ "zorbleflux" }).value(), std::vector<std::size_t> { 0 });

    // Surrounding blanks are trimmed before the word is written on a line of its own, and adding
    // it again leaves the file as it is.
    ASSERT_TRUE(spell_add("  zorbleflux \t"));
    EXPECT_EQ(test::read_text(file), "zorbleflux\n");
    EXPECT_EQ(spell_check({ "zorbleflux" }).value(), std::vector<std::size_t> {});
    ASSERT_TRUE(spell_add("zorbleflux"));
    EXPECT_EQ(test::read_text(file), "zorbleflux\n");

    for (auto const* bad : { "two words", "", "   ", "tab\there", "nb\xC2\xA0sp", "bell\x07" })
        EXPECT_EQ(spell_add(bad).error(), "not a single word") << bad;
    EXPECT_EQ(spell_add("#tag").error(), "a word starting with # cannot be added to the dictionary");

    // Comments, blank lines and padding are skipped on reading. The next add writes back the
    // parsed words, so the comment is gone afterwards.
    test::write_text(file, "# mine\n\n  quuxword  \nzorbleflux\n");
    EXPECT_EQ(spell_user_words(), (std::vector<std::string> { "quuxword", "zorbleflux" }));
    ASSERT_TRUE(spell_add("blorptastic"));
    EXPECT_EQ(test::read_text(file), "quuxword\nzorbleflux\nblorptastic\n");

    ASSERT_TRUE(spell_remove("not-there"));
    ASSERT_TRUE(spell_remove(" zorbleflux "));
    EXPECT_EQ(test::read_text(file), "quuxword\nblorptastic\n");
    EXPECT_EQ(spell_check({ "zorbleflux", "quuxword" }).value(), std::vector<std::size_t> { 0 });
}

TEST(Spelling, AnUnreadableDictionaryIsNeverReplaced)
{
    test::AppDataHome home;
    auto const file = home.folder() / "velk-user-dictionary.txt";
    std::filesystem::create_directories(home.folder());
    // A lone E9 byte is not valid UTF-8. Reading yields no words, but add and remove must fail,
    // since rewriting from that empty list would lose the file's contents.
    std::string const latin1 = "caf\xE9\nquuxword\n";
    test::write_text(file, latin1);
    EXPECT_TRUE(spell_user_words().empty());
    auto added = spell_add("newword");
    ASSERT_FALSE(added);
    EXPECT_NE(added.error().find("velk-user-dictionary.txt"), std::string::npos);
    EXPECT_FALSE(spell_remove("quuxword"));
    EXPECT_EQ(test::read_text(file), latin1);
}

TEST(Spelling, ConcurrentAddsLoseNoWord)
{
    test::AppDataHome home;
    std::vector<std::jthread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 10; ++i)
                ASSERT_TRUE(spell_add("w" + std::to_string(t) + "x" + std::to_string(i)));
        });
    // Destroying a jthread joins it, so the count below sees 8 x 10 distinct words.
    threads.clear();
    EXPECT_EQ(spell_user_words().size(), 80u);
}

}
}
