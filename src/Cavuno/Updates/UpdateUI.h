#pragma once

#include "Base/Observed.h"
#include "Cavuno/Updates/UpdateItem.h"

#include <variant>

namespace Cavuno {

/// What the update window shows, and where its buttons lead. The `UpdateEngine` drives it. The window is for checks
/// that the user asked for; what a scheduled check finds goes to the delegate instead. Main thread only.
class UpdateUI {
public:
    using Reply = std::function<void(UpdateChoice)>;

    struct Checking {
        bool operator==(const Checking&) const = default;
    };
    struct UpToDate {
        bool operator==(const UpToDate&) const = default;
    };
    struct Found {
        UpdateItem item;
        /// False when this copy is the package manager's to update.
        bool canInstall = true;

        bool operator==(const Found&) const = default;
    };
    struct Downloading {
        std::string version;

        bool operator==(const Downloading&) const = default;
    };
    /// The one step that cannot be cancelled.
    struct Installing {
        bool operator==(const Installing&) const = default;
    };
    struct Failed {
        std::string title;
        std::string reason;

        bool operator==(const Failed&) const = default;
    };
    using Page = std::variant<Checking, UpToDate, Found, Downloading, Installing, Failed>;

    class Delegate {
    public:
        virtual ~Delegate() = default;
        /// Unless the window shows the update, presenting it is up to the delegate.
        virtual void willPresentUpdate(bool windowShowsIt, const UpdateItem& item) = 0;
        virtual void updateSessionWillFinish() = 0;
    };

    explicit UpdateUI(Delegate& delegate) : delegate_(delegate) {}
    virtual ~UpdateUI() = default;

    // For the window.

    /// Absent while the window is closed.
    Base::Observed<std::optional<Page>> page;
    /// Of the download, from 0 to 1.
    Base::Observed<double> progress;
    /// Counts up whenever the window should come forward.
    Base::Observed<int> focusRequests;

    /// Answers the update on the `Found` page.
    void choose(UpdateChoice choice);
    /// Cancels the check or the download, dismisses a found update, or acknowledges a result.
    void close();

    // For the engine.

    /// `cancel` serves until the session ends.
    void showUserInitiatedCheck(std::function<void()> cancel);
    void showInFocus() { focusRequests = *focusRequests + 1; }
    virtual void showUpdateFound(const Found& found, bool userInitiated, Reply reply);
    /// The session has ended, however it did.
    virtual void dismissUpdateInstallation();

private:
    Delegate& delegate_;
    Reply reply_;
    std::function<void()> cancel_;
};

} // namespace Cavuno
