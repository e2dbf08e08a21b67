#pragma once

#include "Platform/Linux/Screen/RandR.h"
#include "Platform/UserDefaults.h"

namespace Platform {

/// How the displays were arranged before the first mode switch. X11 does not undo a switch when its author ends, so
/// this is stored before anything changes, in terms that outlast a restart of the server.
struct ModeRestoreRecord {
    struct Placement {
        std::string connector;
        ScreenArea area;
        std::uint16_t rotation = 0;
        Base::PixelSize modeSize;
        double refreshRate = 0;
        /// The sizes that we have switched this output to.
        std::vector<Base::PixelSize> switchedTo;
    };

    Base::PixelSize screenSize;
    std::vector<Placement> placements;

    [[nodiscard]] static ModeRestoreRecord of(const std::vector<Output>& outputs, Base::PixelSize screenSize);

    void noteSwitch(const Output& output, Base::PixelSize size);

    /// False when no output stands in a mode of ours any more, as after a new login or a choice of the user's.
    [[nodiscard]] bool isStillInForce(const std::vector<Output>& outputs) const;

    /// `outputs` as they were. One that is new, or has lost its former mode, stays as it is.
    [[nodiscard]] std::vector<Output> restored(std::vector<Output> outputs) const;

    /// Nothing when there is none or it is damaged.
    [[nodiscard]] static std::optional<ModeRestoreRecord> load(const UserDefaults& defaults);
    /// Throws why it could not.
    void save(UserDefaults& defaults) const;
    static void remove(UserDefaults& defaults);
};

} // namespace Platform
