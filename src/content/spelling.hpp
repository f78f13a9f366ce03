#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

// One en_US spell checker for the whole process, built on first use from the carried dictionary, the
// supplementary vocabulary and the user's words, in that order; it only grows until a word is removed,
// which drops it so the next use rebuilds it.
namespace velk::content {

// The positions, ascending, of the words the checker rejects; each word is checked as given.
std::expected<std::vector<std::size_t>, std::string> spell_check(std::vector<std::string> const& words);

// At most 6 corrections of `word`, in the checker's order.
std::expected<std::vector<std::string>, std::string> spell_suggest(std::string const& word);

// Adds one word (trimmed) to the checker and the user dictionary. Fails with "not a single word" for an
// empty text or one holding white space or control characters, and with "a word starting with # cannot be
// added to the dictionary".
std::expected<void, std::string> spell_add(std::string const& word);

// The user dictionary's words in file order; never fails.
std::vector<std::string> spell_user_words();

// Removes the word (trimmed) from the user dictionary and drops the checker.
std::expected<void, std::string> spell_remove(std::string const& word);

}
