#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace velk::content {

// What a whole-vault rewrite (links after a move, a tag rename) did, as absolute paths in walk order.
struct BulkRewrite {
    // The files that were rewritten.
    std::vector<std::string> changed;
    // Note files left alone because they could not be read as UTF-8 text (or, for links, passed 1 MiB).
    std::vector<std::string> skipped;
};

// Keys "changed", "skipped".
void to_json(nlohmann::json&, BulkRewrite const&);

}
