#pragma once

#include "Base/Function.h"
#include "Base/Geometry.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

struct Display {
    /// Never 0, and the same for the same connector across runs.
    std::uint32_t id = 0;
    std::string name;
    /// Where it lies on the desktop, in points: the space of pointer positions.
    Base::Rect bounds;
    /// As it is seen, that is after rotation.
    Base::PixelSize pixelSize;
    /// Pixels per point.
    double scale = 1;
    /// In hertz; 0 when unknown.
    double refreshRate = 0;
    /// In degrees.
    double rotation = 0;
    bool isMain = false;

    bool operator==(const Display&) const = default;
};

/// The displays that show this computer's desktop. Main thread only.
class Displays {
public:
    virtual ~Displays() = default;

    /// The main display comes first. Cheap enough to ask for every pointer move.
    [[nodiscard]] virtual const std::vector<Display>& list() const = 0;

    [[nodiscard]] std::optional<Display> find(std::uint32_t id) const;

    /// A display can be online and yet be missing from the list, as one that mirrors another is.
    [[nodiscard]] virtual bool isOnline(std::uint32_t id) const = 0;

    /// Calls `onChange` after `list` has changed, while the hold lasts; never from within a mode switch.
    virtual Base::Hold watch(std::function<void()> onChange) = 0;
};

} // namespace Platform
