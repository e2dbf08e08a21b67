#include "Platform/Linux/Screen/ModeRestoreRecord.h"

#include "Base/Json.h"

#include <algorithm>
#include <cmath>

namespace Base {
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PixelSize, width, height)
}

namespace Platform {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ScreenArea, x, y, width, height)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ModeRestoreRecord::Placement, connector, area, rotation, modeSize, refreshRate,
                                   switchedTo)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ModeRestoreRecord, screenSize, placements)

namespace {

constexpr std::string_view key = "displayModeRestore";

auto* placementOf(auto& placements, const Output& output) {
    const auto found = std::ranges::find(placements, output.connector, &ModeRestoreRecord::Placement::connector);
    return found == placements.end() ? nullptr : &*found;
}

/// The mode of the recorded size that is nearest to the recorded rate.
const OutputMode* formerMode(const Output& output, const ModeRestoreRecord::Placement& placement) {
    // The output's modes are listed for its present rotation, which may be another.
    const Base::PixelSize turned{placement.modeSize.height, placement.modeSize.width};
    const bool isTurned =
        std::fmod(output.rotationDegrees() - Output{.rotation = placement.rotation}.rotationDegrees(), 180) != 0;
    const auto distance = [&](const OutputMode& mode) { return std::abs(mode.refreshRate - placement.refreshRate); };
    const OutputMode* nearest = nullptr;
    for (const OutputMode& mode : output.modes) {
        if (mode.size == (isTurned ? turned : placement.modeSize) &&
            (!nearest || distance(mode) < distance(*nearest))) {
            nearest = &mode;
        }
    }
    return nearest;
}

} // namespace

ModeRestoreRecord ModeRestoreRecord::of(const std::vector<Output>& outputs, Base::PixelSize screenSize) {
    ModeRestoreRecord record{.screenSize = screenSize};
    for (const Output& output : outputs) {
        record.placements.push_back(
            {output.connector, output.area, output.rotation, output.mode.size, output.mode.refreshRate});
    }
    return record;
}

void ModeRestoreRecord::noteSwitch(const Output& output, Base::PixelSize size) {
    if (!placementOf(placements, output)) {
        placements.push_back(of({output}, screenSize).placements.front());
    }
    std::vector<Base::PixelSize>& sizes = placementOf(placements, output)->switchedTo;
    std::erase(sizes, size);
    sizes.push_back(size);
}

bool ModeRestoreRecord::isStillInForce(const std::vector<Output>& outputs) const {
    return std::ranges::any_of(outputs, [this](const Output& output) {
        const Placement* placement = placementOf(placements, output);
        return placement && std::ranges::count(placement->switchedTo, output.mode.size) > 0;
    });
}

std::vector<Output> ModeRestoreRecord::restored(std::vector<Output> outputs) const {
    for (Output& output : outputs) {
        const Placement* placement = placementOf(placements, output);
        if (const OutputMode* mode = placement ? formerMode(output, *placement) : nullptr) {
            output.mode = *mode;
            output.area = placement->area;
            output.rotation = placement->rotation;
        }
    }
    return outputs;
}

std::optional<ModeRestoreRecord> ModeRestoreRecord::load(const UserDefaults& defaults) {
    try {
        const auto stored = defaults.get<Base::Bytes>(key);
        return stored ? std::optional(Base::parseJson(*stored).get<ModeRestoreRecord>()) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void ModeRestoreRecord::save(UserDefaults& defaults) const {
    defaults.store(key, Base::encodeJson(*this));
}

void ModeRestoreRecord::remove(UserDefaults& defaults) {
    defaults.remove(key);
}

} // namespace Platform
