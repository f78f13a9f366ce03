#pragma once

#include <string_view>

// Files of the resources folder, carried inside the program.
namespace velk::content {

std::string_view en_us_affix_file();
std::string_view en_us_word_list();
std::string_view supplementary_words();

}
