/*
 * Turns path kinds into text and back; the way back compares with `rawValue`, so spellings live in
 * one place, but a new kind must join the loop's list.
 */
#include "GlissarkNet/MessageChannel.h"

namespace GlissarkNet {

std::string_view rawValue(PathKind kind) {
    switch (kind) {
    case PathKind::direct: return "direct";
    case PathKind::relay: return "relay";
    case PathKind::unknown: break;
    }
    return "unknown";
}

std::optional<PathKind> pathKindFromRawValue(std::string_view text) {
    for (const PathKind kind : {PathKind::direct, PathKind::relay, PathKind::unknown}) {
        if (rawValue(kind) == text) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace GlissarkNet
