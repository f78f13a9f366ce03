#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

// The user's own words, one per line in velk-user-dictionary.txt in the app data folder. Words compare
// byte for byte; a rewrite keeps only the words (comments and blank lines go).
namespace velk::content {

// The user's words in file order; empty when the file is missing or cannot be read as UTF-8 text.
std::vector<std::string> read_user_words();

// Adds `word` (already checked) to the file unless it is there. Fails, leaving the file alone, when the
// file exists but cannot be read, and with the system's error text when the write fails.
std::expected<void, std::string> add_user_word(std::string const& word);

// Removes every line equal to `word`. Fails like `add_user_word`; a word that is not there is no error.
std::expected<void, std::string> remove_user_word(std::string const& word);

}
