#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace Cavuno {

/// What the update panel shows.
struct UpdatePanelNotice {
    struct Update {
        std::string version;
        std::string currentVersion;
        bool critical = false;
        bool canSkip = false;
        /// Plain text, one entry a line.
        std::optional<std::string> notes = {};
        std::optional<std::string> releaseNotesURL = {};

        bool operator==(const Update&) const = default;
    };

    struct WhatsNew {
        std::string version;
        std::vector<std::string> items;

        bool operator==(const WhatsNew&) const = default;
    };

    std::variant<Update, WhatsNew> content;

    [[nodiscard]] bool isUpdate() const { return std::holds_alternative<Update>(content); }
    [[nodiscard]] std::string title() const;

    bool operator==(const UpdatePanelNotice&) const = default;
};

/// How the panel reaches the `Updater`.
struct UpdatePanelActions {
    std::function<void()> install = [] {};
    std::function<void()> remindTomorrow = [] {};
    std::function<void()> skip = [] {};
    std::function<void()> openReleaseNotes = [] {};
    std::function<void()> close = [] {};
};

/// The floating panel, as the `Updater` sees it. Main thread only.
class UpdatePanel {
public:
    virtual ~UpdatePanel() = default;

    /// Takes the place of whatever is shown.
    virtual void show(const UpdatePanelNotice& notice, const UpdatePanelActions& actions) = 0;
    /// None of the actions is called afterwards, even while the panel fades.
    virtual void hide(bool animated) = 0;
    /// Absent while hidden.
    [[nodiscard]] virtual std::optional<UpdatePanelNotice> notice() const = 0;
};

/// Whether a window's identifier is that of `scene`, or that followed by a hyphen and anything.
[[nodiscard]] bool identifiesScene(std::string_view identifier, std::string_view scene);

/// The pairing and permissions windows, which no panel interrupts.
[[nodiscard]] bool isOnboardingWindow(std::string_view identifier);

} // namespace Cavuno
