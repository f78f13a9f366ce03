#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading a UI component's name and props from its source text: the name from its file stem, the props
// from a Props interface or type, or else from the destructuring of the props the component receives.
namespace velk::astro {

// One prop a component declares.
struct PropInfo {
    std::string name;
    // The declared type text, or "unknown".
    std::string type { "unknown" };
    // Declared with "?", or given a default value.
    bool optional { false };
    // The default value's source text; nothing when none is given.
    std::optional<std::string> default_value;

    bool operator==(PropInfo const&) const = default;
};

// Keys "name", "type", "optional" and "default", the last left out when there is no default.
void to_json(nlohmann::json&, PropInfo const&);

// The stem split at "-", "_" and spaces, empty parts dropped, each part's first character upper-cased
// (full Unicode mapping, which may give several characters) and the parts joined: "card_grid item" gives
// "CardGridItem". Empty when the stem holds only separators.
std::string pascal_case(std::string_view stem);

// The members of the Props interface or type that suits `component_name` best: "Props" or
// "<component>Props" first, then names starting with the component's name, then any "...Props". A
// candidate counts only when the brace block after its name is its own (only "=", type parameters or an
// `extends` clause between, never a ";"), so `type Props = A & B;` yields nothing rather than the members
// of a block further on. Methods, index signatures and generic members are left out. Nothing when no
// candidate has a member.
std::optional<std::vector<PropInfo>> find_props_type(std::string_view text, std::string_view component_name);

// The props of a destructuring pattern's inner text (`a, b = 1, c: local`): a prop per identifier, its
// default when one is given (which makes it optional); rest elements are left out. Nesting inside
// brackets of any kind is not split; strings are not recognised.
std::vector<PropInfo> destructured_props(std::string_view text);

}
