#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// Keys travel by their place, so what they type depends on the host's layout. A viewer may ask for its own.
namespace WimbraKit {

namespace KeyboardLayouts {

/// Propose a layout from the viewer's language.
struct Automatic {
    bool operator==(const Automatic&) const = default;
};

/// Always this layout.
struct Manual {
    std::string id;
    bool operator==(const Manual&) const = default;
};

/// Leave the host's layout alone, and send text in place of keys.
struct TypeText {
    bool operator==(const TypeText&) const = default;
};

/// Ask the host to select this layout.
struct Match {
    std::string id;
    bool operator==(const Match&) const = default;
};

/// The user has to choose.
struct Ask {
    bool operator==(const Ask&) const = default;
};

} // namespace KeyboardLayouts

/// What the user wants for one host.
using KeyboardLayoutMode = std::variant<KeyboardLayouts::Automatic, KeyboardLayouts::Manual, KeyboardLayouts::TypeText>;

/// What a mode comes to.
using KeyboardLayoutChoice = std::variant<KeyboardLayouts::Match, KeyboardLayouts::TypeText, KeyboardLayouts::Ask>;

struct KeyboardLayout {
    /// As the protocol names it: "com.apple.keylayout.US".
    std::string id;
    std::string name;

    [[nodiscard]] static std::vector<KeyboardLayout> common();

    /// A layout that is not among the common ones is named after the end of its identifier.
    [[nodiscard]] static KeyboardLayout named(std::string_view id);

    /// The layouts to propose for a language tag such as "es-419" or "en_US".
    [[nodiscard]] static std::vector<KeyboardLayout> candidates(std::string_view language);

    [[nodiscard]] static KeyboardLayoutChoice resolve(const KeyboardLayoutMode& mode,
                                                      const std::optional<std::string>& language,
                                                      const std::optional<std::string>& remembered);

    /// Tells the host's user to add the layout.
    [[nodiscard]] static std::string installHint(std::string_view id);

    auto operator<=>(const KeyboardLayout&) const = default;
};

} // namespace WimbraKit
