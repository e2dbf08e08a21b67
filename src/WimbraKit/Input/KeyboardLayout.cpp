#include "WimbraKit/Input/KeyboardLayout.h"

#include "Base/Strings.h"
#include "Base/Text.h"

#include <algorithm>

namespace WimbraKit {
namespace {

constexpr std::string_view idPrefix = "com.apple.keylayout.";

constexpr std::pair<std::string_view, std::string_view> commonNames[] = {
    {"Spanish-ISO", "Spanish – ISO"},
    {"Spanish", "Spanish – Legacy"},
    {"LatinAmerican", "Latin American"},
    {"British", "British"},
    {"British-PC", "British – PC"},
    {"US", "U.S."},
    {"ABC", "ABC"},
    {"USInternational-PC", "U.S. International – PC"},
    {"French", "French"},
    {"German", "German"},
    {"Italian-Pro", "Italian"},
    {"Portuguese", "Portuguese"},
    {"Brazilian-Pro", "Brazilian"},
};

struct Proposal {
    std::string_view language;
    /// Empty for a tag without a region.
    std::string_view region;
    std::string_view suffixes;
};

constexpr std::string_view anyRegion = "*";

// The first row that fits counts.
constexpr Proposal proposals[] = {
    {"es", "", "Spanish-ISO LatinAmerican"},
    {"es", "es", "Spanish-ISO"},
    {"es", anyRegion, "LatinAmerican"},
    {"ca", anyRegion, "Spanish-ISO"},
    {"gl", anyRegion, "Spanish-ISO"},
    {"eu", anyRegion, "Spanish-ISO"},
    {"en", "gb", "British"},
    {"en", "ie", "British"},
    {"en", "us", "US ABC"},
    {"fr", "fr", "French"},
    {"fr", "be", "French"},
    {"de", "de", "German"},
    {"de", "at", "German"},
    {"it", anyRegion, "Italian-Pro"},
    {"pt", "br", "Brazilian-Pro"},
    {"pt", "pt", "Portuguese"},
};

std::string identifier(std::string_view suffix) {
    return std::string(idPrefix).append(suffix);
}

std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces = Base::split(text, separator);
    std::erase(pieces, "");
    return pieces;
}

bool isRegion(std::string_view piece) {
    const bool isNumber = piece.find_first_not_of("0123456789") == std::string_view::npos;
    return Base::characters(piece).size() == 2 || (piece.size() == 3 && isNumber);
}

} // namespace

std::vector<KeyboardLayout> KeyboardLayout::common() {
    std::vector<KeyboardLayout> layouts;
    for (const auto& [suffix, name] : commonNames) {
        layouts.push_back({identifier(suffix), std::string(Base::wording(name))});
    }
    return layouts;
}

KeyboardLayout KeyboardLayout::named(std::string_view id) {
    for (const KeyboardLayout& layout : common()) {
        if (layout.id == id) {
            return layout;
        }
    }
    const std::vector<std::string_view> parts = pieces(id, '.');
    return {std::string(id), std::string(parts.empty() ? id : parts.back())};
}

std::vector<KeyboardLayout> KeyboardLayout::candidates(std::string_view language) {
    std::string tag = Base::lowercased(language);
    std::ranges::replace(tag, '_', '-');
    const std::vector<std::string_view> parts = pieces(tag, '-');
    if (parts.empty()) {
        return {};
    }
    const auto regionPart = std::find_if(parts.begin() + 1, parts.end(), isRegion);
    const std::string_view region = regionPart == parts.end() ? "" : *regionPart;

    const Proposal* proposal = std::ranges::find_if(proposals, [&](const Proposal& row) {
        return row.language == parts.front() && (row.region == region || row.region == anyRegion);
    });
    std::vector<KeyboardLayout> layouts;
    if (proposal != std::end(proposals)) {
        for (const std::string_view suffix : pieces(proposal->suffixes, ' ')) {
            layouts.push_back(named(identifier(suffix)));
        }
    }
    return layouts;
}

KeyboardLayoutChoice KeyboardLayout::resolve(const KeyboardLayoutMode& mode, const std::optional<std::string>& language,
                                             const std::optional<std::string>& remembered) {
    using namespace KeyboardLayouts;
    if (const auto* manual = std::get_if<Manual>(&mode)) {
        return Match{manual->id};
    }
    if (std::holds_alternative<TypeText>(mode)) {
        return TypeText{};
    }
    const std::vector<KeyboardLayout> proposed = candidates(language.value_or(""));
    if (proposed.size() == 1) {
        return Match{proposed.front().id};
    }
    if (remembered && (proposed.empty() || std::ranges::count(proposed, *remembered, &KeyboardLayout::id) > 0)) {
        return Match{*remembered};
    }
    return Ask{};
}

std::string KeyboardLayout::installHint(std::string_view id) {
    return Base::localized("Add {} in System Settings > Keyboard", named(id).name);
}

} // namespace WimbraKit
