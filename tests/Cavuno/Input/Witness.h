#pragma once

#include "Platform/Linux/X11/XConnection.h"

#include <vector>

namespace Testing {

/// An ordinary X client that covers the screen, has the focus and notes the input that reaches it. Like real programs
/// it reads its events late, looks keys up in the key map of that later moment, and answers pings as Qt does.
class Witness {
public:
    explicit Witness(const std::string& displayName);

    /// Such as "move 3,4", "drag 3,4", "+1" and "-1" for buttons, and "+c:ctrl" and "-c:ctrl" for keys.
    std::vector<std::string> events;
    /// The server's time of each.
    std::vector<xcb_timestamp_t> times;
    /// What the key presses have typed.
    std::string text;

    /// Reads events until `condition` holds; false if it never does.
    [[nodiscard]] bool readUntil(const std::function<bool()>& condition);
    /// Waits for `count` events, and gives and forgets all that have come.
    [[nodiscard]] std::vector<std::string> take(std::size_t count);
    /// The same for the typed text, by its length in bytes.
    [[nodiscard]] std::string takeText(std::size_t length);

    /// Whether any key or button is down on the server.
    [[nodiscard]] bool isAnythingHeld() const;

    [[nodiscard]] const Platform::XConnection& x() const { return x_; }

private:
    void read();

    Platform::XConnection x_;
};

} // namespace Testing
