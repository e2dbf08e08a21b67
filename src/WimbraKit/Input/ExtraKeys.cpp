#include "WimbraKit/Input/ExtraKeys.h"

#include "WimbraKit/Input/HIDUsage.h"

#include <algorithm>

namespace WimbraKit {
namespace {

using Kind = ExtraKey::Kind;

struct NamedKey {
    Kind kind;
    std::uint16_t hidUsage;
    std::string_view symbol;
    bool repeats = false;
};

constexpr NamedKey namedKeys[] = {
    {Kind::escape, HIDUsage::escape, "esc"},
    {Kind::tab, HIDUsage::tab, "tab"},
    {Kind::left, HIDUsage::leftArrow, "←", true},
    {Kind::up, HIDUsage::upArrow, "↑", true},
    {Kind::down, HIDUsage::downArrow, "↓", true},
    {Kind::right, HIDUsage::rightArrow, "→", true},
    {Kind::forwardDelete, 76, "⌦", true},
    {Kind::home, 74, "home"},
    {Kind::end, 77, "end"},
    {Kind::pageUp, 75, "pg up"},
    {Kind::pageDown, 78, "pg dn"},
};

const NamedKey& named(Kind kind) {
    return *std::ranges::find(namedKeys, kind, &NamedKey::kind);
}

std::vector<ExtraKeys::Slot> makeBar() {
    std::vector<ExtraKeys::Slot> slots{ExtraKey{Kind::escape}, ExtraKey{Kind::tab}};
    for (const ModifierKey& key : modifierKeys) {
        slots.emplace_back(key.modifier);
    }
    for (const Kind kind : {Kind::left, Kind::up, Kind::down, Kind::right, Kind::forwardDelete, Kind::home, Kind::end,
                            Kind::pageUp, Kind::pageDown}) {
        slots.emplace_back(ExtraKey{kind});
    }
    for (int number = 1; number <= 12; ++number) {
        slots.emplace_back(ExtraKey::function(number));
    }
    return slots;
}

} // namespace

std::uint16_t ExtraKey::hidUsage() const {
    return kind == Kind::function ? HIDUsage::functionKey(std::max(number, 1)) : named(kind).hidUsage;
}

std::string ExtraKey::symbol() const {
    return kind == Kind::function ? "F" + std::to_string(number) : std::string(named(kind).symbol);
}

bool ExtraKey::repeats() const {
    return kind != Kind::function && named(kind).repeats;
}

const std::vector<ExtraKeys::Slot>& ExtraKeys::bar() {
    static const std::vector<Slot> slots = makeBar();
    return slots;
}

} // namespace WimbraKit
