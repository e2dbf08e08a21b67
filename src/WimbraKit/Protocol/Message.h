#pragma once

#include "Base/UUID.h"
#include "WimbraKit/Protocol/InputEvents.h"
#include "WimbraKit/Protocol/MessageType.h"
#include "WimbraKit/Protocol/Records.h"

#include <variant>

namespace WimbraKit {

/// One record for each `MessageType`, named like it.
namespace Messages {

/// Each side introduces itself.
struct Hello {
    Base::UUID deviceID;
    std::string name;
    std::uint16_t protocolVersion = 0;
    Role role = Role::host;
    bool operator==(const Hello&) const = default;
};

/// Receiving it tells the viewer that it is admitted.
struct DisplayList {
    std::vector<DisplayInfo> displays;
    bool operator==(const DisplayList&) const = default;
};

struct SelectDisplay {
    std::uint32_t id = 0;
    bool operator==(const SelectDisplay&) const = default;
};

/// Times are the sender's wall clock.
struct Ping {
    std::uint64_t nonce = 0;
    std::uint64_t sentMicros = 0;
    bool operator==(const Ping&) const = default;
};

/// Repeats the ping and adds the replier's wall clock.
struct Pong {
    std::uint64_t nonce = 0;
    std::uint64_t sentMicros = 0;
    std::uint64_t replyMicros = 0;
    bool operator==(const Pong&) const = default;
};

/// A line for the viewer to show.
struct Notice {
    std::string text;
    bool operator==(const Notice&) const = default;
};

/// Redeems an invite's one-time token for the viewer's node ID.
struct Pair {
    std::string secret;
    std::string nodeID;
    bool operator==(const Pair&) const = default;
};

/// The ticket by which the viewer dials the host from now on.
struct Paired {
    std::string ticket;
    bool operator==(const Paired&) const = default;
};

struct HostInfo {
    WimbraKit::HostInfo info;
    bool operator==(const HostInfo&) const = default;
};

/// A small picture of a display's background; `revision` changes with the picture.
struct Wallpaper {
    std::uint32_t displayID = 0;
    std::uint32_t revision = 0;
    std::uint8_t format = 0;
    Base::Bytes data;
    bool operator==(const Wallpaper&) const = default;
};

struct ControlTakenOver {
    std::string by;
    bool operator==(const ControlTakenOver&) const = default;
};

/// Opens the code-comparison handshake with a commitment of 32 bytes.
struct PairRequest {
    Base::Bytes commitment;
    bool operator==(const PairRequest&) const = default;
};

/// 32 bytes: first the host's, then the viewer's.
struct PairNonce {
    Base::Bytes nonce;
    bool operator==(const PairNonce&) const = default;
};

/// One access unit in Annex B form, with the parameter sets in front on a keyframe.
struct VideoFrame {
    VideoFrameHeader header;
    Base::Bytes data;
    bool operator==(const VideoFrame&) const = default;
};

struct RequestKeyframe {
    bool operator==(const RequestKeyframe&) const = default;
};

struct Pause {
    bool operator==(const Pause&) const = default;
};

struct Resume {
    bool operator==(const Resume&) const = default;
};

struct AudioFrame {
    AudioFrameHeader header;
    Base::Bytes data;
    std::optional<RedundantAudio> previous;
    bool operator==(const AudioFrame&) const = default;
};

struct AudioRoute {
    WimbraKit::AudioRoute route = WimbraKit::AudioRoute::iPad;
    bool operator==(const AudioRoute&) const = default;
};

struct VideoRequest {
    WimbraKit::VideoRequest request;
    bool operator==(const VideoRequest&) const = default;
};

/// From 0 to 1 across the shared display, from its top left.
struct PointerMove {
    float x = 0;
    float y = 0;
    bool operator==(const PointerMove&) const = default;
};

struct PointerButton {
    MouseButton button = MouseButton::left;
    bool isDown = false;
    bool operator==(const PointerButton&) const = default;
};

struct Scroll {
    ScrollEvent event;
    bool operator==(const Scroll&) const = default;
};

/// `code` is a usage of the USB HID keyboard page.
struct Key {
    std::uint16_t code = 0;
    bool isDown = false;
    Modifiers modifiers = Modifiers::none;
    bool operator==(const Key&) const = default;
};

/// Text to be typed on the host.
struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
};

struct Pen {
    PenSample sample;
    bool operator==(const Pen&) const = default;
};

struct Action {
    RemoteAction action = RemoteAction::missionControl;
    bool operator==(const Action&) const = default;
};

/// From the viewer, the layout it wants; from the host, the one in effect, or empty when it has no such layout.
struct KeyboardLayout {
    std::string id;
    bool operator==(const KeyboardLayout&) const = default;
};

struct Clipboard {
    std::string text;
    bool operator==(const Clipboard&) const = default;
};

/// The alternatives stand in the order of `allMessageTypes`.
using Any = std::variant<Hello, DisplayList, SelectDisplay, Ping, Pong, Notice, Pair, Paired, HostInfo, Wallpaper,
                         ControlTakenOver, PairRequest, PairNonce, VideoFrame, RequestKeyframe, Pause, Resume,
                         AudioFrame, AudioRoute, VideoRequest, PointerMove, PointerButton, Scroll, Key, Text, Pen,
                         Action, KeyboardLayout, Clipboard>;

} // namespace Messages

/// What host and viewer say to each other: `Message message = Messages::SelectDisplay{2};`
struct Message : Messages::Any {
    using Messages::Any::Any;

    [[nodiscard]] MessageType type() const { return allMessageTypes[index()]; }

    /// The payload if it is a `Case`, else null.
    template <typename Case>
    [[nodiscard]] const Case* as() const {
        return std::get_if<Case>(this);
    }
    template <typename Case>
    [[nodiscard]] Case* as() {
        return std::get_if<Case>(this);
    }

    bool operator==(const Message&) const = default;
};

} // namespace WimbraKit
