/*
 * Builds the glob one byte at a time, giving each ASCII letter a bracket set of its two cases.
 */
#include "platform/gtk/file_filter_pattern.hpp"

#include <glib.h>

namespace velk::gtk {

std::string any_case_pattern(std::string_view extension)
{
    std::string pattern = "*.";
    for (char c : extension) {
        auto lower = static_cast<char>(g_ascii_tolower(c));
        auto upper = static_cast<char>(g_ascii_toupper(c));
        // Digits and UTF-8 bytes have no ASCII case and pass unchanged: "mp3" gives "*.[mM][pP]3".
        if (lower == upper) {
            if (c == '*' || c == '?' || c == '[' || c == ']')
                continue;
            pattern += c;
        } else {
            pattern += '[';
            pattern += lower;
            pattern += upper;
            pattern += ']';
        }
    }
    return pattern;
}

}
