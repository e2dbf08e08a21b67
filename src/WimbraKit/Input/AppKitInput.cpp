#include "WimbraKit/Input/AppKitInput.h"

#include <utility>

namespace WimbraKit::AppKitInput {
namespace {

constexpr std::pair<std::uint64_t, Modifiers> modifierFlags[] = {
    {0x10000, Modifiers::capsLock}, {0x20000, Modifiers::shift},    {0x40000, Modifiers::control},
    {0x80000, Modifiers::option},   {0x100000, Modifiers::command}, {0x800000, Modifiers::function},
};

struct SidedKey {
    std::uint16_t code;
    std::uint64_t ownBit;
    std::uint64_t twinBit;
    Modifiers modifier;
};

constexpr SidedKey sidedKeys[] = {
    {56, 0x2, 0x4, Modifiers::shift},      {60, 0x4, 0x2, Modifiers::shift},    {59, 0x1, 0x2000, Modifiers::control},
    {62, 0x2000, 0x1, Modifiers::control}, {58, 0x20, 0x40, Modifiers::option}, {61, 0x40, 0x20, Modifiers::option},
    {55, 0x8, 0x10, Modifiers::command},   {54, 0x10, 0x8, Modifiers::command},
};

/// The enumerator for one of the three phases that gestures and momentum have in common.
template <typename Mapped>
std::optional<Mapped> commonPhase(unsigned phase) {
    switch (phase) {
    case began: return Mapped::began;
    case changed: return Mapped::changed;
    case ended: return Mapped::ended;
    default: return std::nullopt;
    }
}

} // namespace

Modifiers modifiers(std::uint64_t flags) {
    Modifiers modifiers = Modifiers::none;
    for (const auto& [flag, modifier] : modifierFlags) {
        if (flags & flag) {
            modifiers |= modifier;
        }
    }
    return modifiers;
}

std::optional<bool> isModifierDown(std::uint16_t virtualKeyCode, std::uint64_t flags) {
    for (const SidedKey& key : sidedKeys) {
        if (key.code == virtualKeyCode) {
            const bool isOnlyTwinDown = (flags & (key.ownBit | key.twinBit)) == key.twinBit;
            return contains(modifiers(flags), key.modifier) && !isOnlyTwinDown;
        }
    }
    return std::nullopt;
}

std::optional<ScrollEvent> scroll(double dx, double dy, bool isPrecise, unsigned phase, unsigned momentumPhase) {
    const double factor = isPrecise ? 1 : pointsPerLine;
    const auto x = static_cast<float>(dx * factor);
    const auto y = static_cast<float>(dy * factor);
    if (momentumPhase != none) {
        const auto mapped = commonPhase<MomentumPhase>(momentumPhase);
        return mapped ? std::optional(ScrollEvent{x, y, ScrollPhase::none, *mapped}) : std::nullopt;
    }
    if (phase != none) {
        const auto mapped = phase == cancelled ? ScrollPhase::cancelled : commonPhase<ScrollPhase>(phase);
        return mapped ? std::optional(ScrollEvent{x, y, *mapped}) : std::nullopt;
    }
    return x == 0 && y == 0 ? std::nullopt : std::optional(ScrollEvent{x, y});
}

} // namespace WimbraKit::AppKitInput
