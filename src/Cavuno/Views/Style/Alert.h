#pragma once

#include "Cavuno/Views/Style/Window.h"

#include <string>
#include <vector>

// A question or a message in a small window of its own. Texts are shown literally. Main thread only.
//
//     Alert::show(this, {.title = localized("Forget {}?", name),
//                        .buttons = {Alert::cancel(), {localized("Forget"), Alert::Role::destructive, forget}}});
namespace Cavuno::Style {

class Alert : public Sheet {
public:
    enum class Role {
        normal,
        /// Return chooses it.
        preferred,
        /// Looks like the preferred one, but Return does not choose it: for what must be read first.
        deliberate,
        /// Escape chooses it.
        cancel,
        destructive,
    };

    struct Choice {
        std::string title;
        Role role = Role::normal;
        /// Runs after the alert has closed.
        Action action = {};
    };

    struct Content {
        std::string title;
        std::string message = {};
        /// Shown under the message, such as a text field, which then has the keyboard focus.
        QWidget* accessory = nullptr;
        /// Side by side, or one above the other when there are more than two. None gives a lone "OK".
        std::vector<Choice> buttons = {};
        /// One above the other, however few.
        bool stacksButtons = false;
    };

    [[nodiscard]] static Choice cancel();

    /// Returns at once. Closing the alert by other means than a button chooses nothing. `parent` may be null.
    static Alert* show(QWidget* parent, const Content& content);

private:
    Alert(QWidget* parent, const Content& content);
    QWidget* makeButton(const Choice& choice);
};

} // namespace Cavuno::Style
