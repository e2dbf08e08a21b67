#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace WimbraKit {

/// The first byte of a frame. 11 and 12 are reserved, 23 to 31 unassigned.
enum class MessageType : std::uint8_t {
    hello = 1,
    displayList = 2,
    selectDisplay = 3,
    ping = 4,
    pong = 5,
    notice = 6,
    pair = 7,
    paired = 8,
    hostInfo = 9,
    wallpaper = 10,
    controlTakenOver = 13,
    pairRequest = 14,
    pairNonce = 15,
    videoFrame = 16,
    requestKeyframe = 17,
    pause = 18,
    resume = 19,
    audioFrame = 20,
    audioRoute = 21,
    videoRequest = 22,
    pointerMove = 32,
    pointerButton = 33,
    scroll = 34,
    key = 35,
    text = 36,
    pen = 37,
    action = 38,
    keyboardLayout = 39,
    clipboard = 40,
};

/// Every type, in the order of their numbers.
extern const std::array<MessageType, 29> allMessageTypes;

[[nodiscard]] std::optional<MessageType> messageType(std::uint8_t rawValue);

/// The enumerator's name, for logs and errors.
[[nodiscard]] std::string_view name(MessageType type);

/// Whether the type carries the host's displays, description, screen, sound or clipboard, which only an admitted viewer
/// may get.
[[nodiscard]] bool requiresAdmission(MessageType type);

} // namespace WimbraKit
