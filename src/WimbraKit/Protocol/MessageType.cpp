/*
 * Holds the table of message types and answers questions about a type: which one a byte stands
 * for, what it is called and whether it needs admission.
 */
#include "WimbraKit/Protocol/MessageType.h"

#include <algorithm>

namespace WimbraKit {

using enum MessageType;

// Must keep the order of the alternatives in `Messages::Any`, because `Message::type()` uses the
// variant's index here. Two swapped entries would still compile, but their messages would go out
// under each other's type byte.
constexpr std::array<MessageType, 29> allMessageTypes{
    hello,
    displayList,
    selectDisplay,
    ping,
    pong,
    notice,
    pair,
    paired,
    hostInfo,
    wallpaper,
    controlTakenOver,
    pairRequest,
    pairNonce,
    videoFrame,
    requestKeyframe,
    pause,
    resume,
    audioFrame,
    audioRoute,
    videoRequest,
    pointerMove,
    pointerButton,
    scroll,
    key,
    text,
    pen,
    action,
    keyboardLayout,
    clipboard,
};

// The enum has a fixed underlying type, so any byte may be converted before the search. 13 is
// found as `controlTakenOver`, while the reserved 11 is not in the table and gives `nullopt`.
std::optional<MessageType> messageType(std::uint8_t rawValue) {
    const auto found = std::find(allMessageTypes.begin(), allMessageTypes.end(), MessageType{rawValue});
    return found == allMessageTypes.end() ? std::nullopt : std::optional(*found);
}

std::string_view name(MessageType type) {
    switch (type) {
    case hello: return "hello";
    case displayList: return "displayList";
    case selectDisplay: return "selectDisplay";
    case ping: return "ping";
    case pong: return "pong";
    case notice: return "notice";
    case pair: return "pair";
    case paired: return "paired";
    case hostInfo: return "hostInfo";
    case wallpaper: return "wallpaper";
    case controlTakenOver: return "controlTakenOver";
    case pairRequest: return "pairRequest";
    case pairNonce: return "pairNonce";
    case videoFrame: return "videoFrame";
    case requestKeyframe: return "requestKeyframe";
    case pause: return "pause";
    case resume: return "resume";
    case audioFrame: return "audioFrame";
    case audioRoute: return "audioRoute";
    case videoRequest: return "videoRequest";
    case pointerMove: return "pointerMove";
    case pointerButton: return "pointerButton";
    case scroll: return "scroll";
    case key: return "key";
    case text: return "text";
    case pen: return "pen";
    case action: return "action";
    case keyboardLayout: return "keyboardLayout";
    case clipboard: return "clipboard";
    }
    // Reached by a value without an enumerator, such as `MessageType{11}`.
    return "unknown";
}

// A new type that carries the host's content has to be added to the cases, since the default
// answers false.
bool requiresAdmission(MessageType type) {
    switch (type) {
    case displayList:
    case hostInfo:
    case wallpaper:
    case videoFrame:
    case audioFrame:
    case clipboard: return true;
    default: return false;
    }
}

} // namespace WimbraKit
