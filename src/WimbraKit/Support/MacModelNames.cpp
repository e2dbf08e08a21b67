/*
 * Looks a model identifier up in two constant tables. `model` tries the exact identifiers first,
 * because they also give the screen size, then the family prefixes, and falls back to `unknown`.
 * Both tables share one row type but read its key differently.
 */
#include "WimbraKit/Support/MacModelNames.h"

#include "Base/Text.h"

#include <algorithm>

namespace WimbraKit::MacModelNames {
namespace {

struct Row {
    const char* name;
    const char* symbol;
    // In `models` a list of whole identifiers, in `families` a single prefix.
    std::string_view key;
};

/// Keyed by their identifiers, separated by spaces.
constexpr Row models[] = {
    {"MacBook Air 13″", "macbook", "MacBookAir10,1 Mac14,2 Mac15,12 Mac16,12"},
    {"MacBook Air 15″", "macbook", "Mac14,15 Mac15,13 Mac16,13"},
    {"MacBook Pro 13″", "macbook", "MacBookPro17,1 Mac14,7"},
    {"MacBook Pro 14″", "macbook",
     "MacBookPro18,3 MacBookPro18,4 Mac14,5 Mac14,9 Mac15,3 Mac15,6 Mac15,8 Mac15,10 Mac16,1 Mac16,6 Mac16,8"},
    {"MacBook Pro 16″", "macbook",
     "MacBookPro18,1 MacBookPro18,2 Mac14,6 Mac14,10 Mac15,7 Mac15,9 Mac15,11 Mac16,5 Mac16,7"},
    {"Mac mini", "macmini", "Macmini9,1 Mac14,3 Mac14,12 Mac16,10 Mac16,11"},
    {"iMac 24″", "desktopcomputer", "iMac21,1 iMac21,2 Mac15,4 Mac15,5 Mac16,2 Mac16,3"},
    {"Mac Studio", "macstudio", "Mac13,1 Mac13,2 Mac14,13 Mac14,14 Mac15,14 Mac16,9"},
    {"Mac Pro", "macpro.gen3", "Mac14,8"},
};

/// Keyed by prefix; "MacBook" must follow the two that it begins.
constexpr Row families[] = {
    {"MacBook Air", "macbook", "MacBookAir"}, {"MacBook Pro", "macbook", "MacBookPro"},
    {"MacBook", "macbook", "MacBook"},        {"Mac mini", "macmini", "Macmini"},
    {"Mac Pro", "macpro.gen3", "MacPro"},     {"iMac", "desktopcomputer", "iMac"},
};

} // namespace

Model unknown() {
    return {"Mac", "desktopcomputer"};
}

Model model(std::string_view identifier) {
    for (const Row& row : models) {
        // Splitting the key compares whole identifiers; a plain substring search would find
        // "Mac14,1" inside "Mac14,10".
        if (std::ranges::count(Base::split(row.key, ' '), identifier) > 0) {
            return {row.name, row.symbol};
        }
    }
    // The first matching prefix wins. "MacBookAir9,1" is in no exact list and becomes "MacBook
    // Air"; "MacBook10,1" passes the first two rows and becomes "MacBook". A new identifier of the
    // form "Mac99,1" matches no prefix and ends as `unknown`.
    for (const Row& row : families) {
        if (identifier.starts_with(row.key)) {
            return {row.name, row.symbol};
        }
    }
    return unknown();
}

} // namespace WimbraKit::MacModelNames
