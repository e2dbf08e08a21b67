#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace WimbraKit {

/// Joins the accent of a dead key to the letter that follows it. A value; `HardwareKeyboard` owns one.
class DeadKeyComposer {
public:
    /// What to type for a key that gives `characters`, and `baseCharacters` without its modifiers. A key that gives no
    /// characters is a dead key.
    [[nodiscard]] std::string compose(std::string_view characters, std::string_view baseCharacters);

private:
    struct Accent {
        std::string_view deadCharacter;
        std::string_view combiningMark;
    };
    static const Accent accents[];

    std::optional<Accent> accent_;
};

} // namespace WimbraKit
