#pragma once

#include "Cavuno/Host/HostContext.h"
#include "Cavuno/Input/SharedClipboard.h"

namespace Cavuno {

/// Exchanges clipboard text with the controlling viewer.
class ClipboardSharing {
public:
    explicit ClipboardSharing(HostContext host)
        : host_(host), clipboard_(host.services.executor, host.services.clipboard) {}

    /// The watch runs for as long as there is a controlling session.
    void startClipboardWatch();
    void stopClipboardWatch() { clipboardWatch_.cancel(); }

    /// What was copied before the setting changed is never sent as text.
    void settingChanged() { clipboard_.skip(); }

    void receive(const Session& session, std::string text);

private:
    Base::Task<> watchClipboard();
    [[nodiscard]] bool movesText(const Session* session) const;

    HostContext host_;
    SharedClipboard clipboard_;
    Base::TaskHandle clipboardWatch_;
};

} // namespace Cavuno
