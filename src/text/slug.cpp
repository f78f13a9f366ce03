/*
 * Lower-cases the text, then copies letters and digits and turns the gaps between them into
 * dashes. A leading underscore is set aside first, because the loop would treat it as a separator.
 */
#include "text/slug.hpp"

#include "text/utf8_text.hpp"

namespace velk::text {

std::string slugify(std::string_view text)
{
    std::string slug;
    if (text.size() > 1 && text.front() == '_') {
        slug = "_";
        text.remove_prefix(1);
    }
    auto const lower = unicode_lower(text);
    bool appended_since_dash = false;
    for_each_code_point(lower, [&](char32_t c, std::string_view bytes) {
        if (is_alphanumeric(c)) {
            slug.append(bytes);
            appended_since_dash = true;
        } else if (appended_since_dash) {
            // The flag blocks a dash before the first letter and a second one in a row.
            slug.push_back('-');
            appended_since_dash = false;
        }
    });
    while (!slug.empty() && slug.back() == '-')
        slug.pop_back();
    if (slug.empty() || slug == "_")
        return "untitled";
    return slug;
}

}
