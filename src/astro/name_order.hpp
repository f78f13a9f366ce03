#pragma once

#include "text/utf8_text.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace velk::astro {

// Sorts `items` by the full Unicode lower-case form of `name_of(item)`, comparing the lower-cased texts
// byte by byte; items with equal lower-cased names keep their order. Every name is lower-cased once.
template<typename T, typename NameOf>
void sort_by_lower_name(std::vector<T>& items, NameOf name_of)
{
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        keys.emplace_back(text::unicode_lower(name_of(items[i])), i);
    std::ranges::stable_sort(keys, {}, &std::pair<std::string, std::size_t>::first);
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (auto const& key : keys)
        sorted.push_back(std::move(items[key.second]));
    items = std::move(sorted);
}

}
