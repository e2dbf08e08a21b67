#pragma once

#include "Base/Geometry.h"
#include "Platform/Linux/X11/XConnection.h"

#include <vector>

namespace Platform {

/// A rectangle of the root window.
struct ScreenArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] Base::PixelSize size() const { return {width, height}; }
    [[nodiscard]] int right() const { return x + width; }
    [[nodiscard]] int bottom() const { return y + height; }
    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }
    [[nodiscard]] ScreenArea intersected(const ScreenArea& other) const;

    bool operator==(const ScreenArea&) const = default;
};

struct OutputMode {
    std::uint32_t id = 0;
    /// After the output's rotation.
    Base::PixelSize size;
    double refreshRate = 0;
};

/// An output that shows part of the desktop.
struct Output {
    /// Such as "DP-1".
    std::string connector;
    std::uint32_t handle = 0;
    /// 0 for the stand-in of a server without outputs.
    std::uint32_t crtc = 0;
    /// All the outputs that this one's CRTC drives.
    std::vector<std::uint32_t> crtcOutputs;
    ScreenArea area;
    /// RandR's bits for rotation and reflection.
    std::uint16_t rotation = 0;
    OutputMode mode;
    std::vector<OutputMode> modes;

    /// Follows from the connector's name, since handles change with every start of the server.
    [[nodiscard]] std::uint32_t displayID() const;
    [[nodiscard]] double rotationDegrees() const;
};

/// The arrangement of the displays, as the RandR extension has it. Used on the thread that reads the connection's
/// events.
class RandR {
public:
    /// Asks for the events that tell of a change.
    explicit RandR(const XConnection& connection);

    [[nodiscard]] bool isChange(const xcb_generic_event_t& event) const;

    /// The primary output comes first. A server that knows no outputs at all gives one for its whole screen.
    [[nodiscard]] std::vector<Output> outputs() const;

    /// The name that the monitor gives itself, or else its connector's.
    [[nodiscard]] std::string monitorName(const Output& output) const;

    [[nodiscard]] Base::PixelSize screenSize() const;

    /// Gives the screen this size and each output its mode, place and rotation. When the server refuses any of it, all
    /// is put back and the answer is false.
    [[nodiscard]] bool arrange(const std::vector<Output>& outputs, Base::PixelSize screenSize) const;

private:
    [[nodiscard]] bool apply(const std::vector<Output>& outputs, Base::PixelSize size) const;
    [[nodiscard]] bool resizeScreen(Base::PixelSize size) const;

    const XConnection& x_;
    std::optional<std::uint8_t> firstEvent_;
};

/// While the hold lasts the server serves no other client, so that nobody sees or changes a state half-way.
Base::Hold grabServer(const XConnection& connection);

} // namespace Platform
