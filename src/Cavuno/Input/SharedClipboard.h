#pragma once

#include "Cavuno/Input/ConcealedTexts.h"
#include "Platform/Clipboard.h"
#include "WimbraKit/Input/ClipboardSync.h"

namespace Cavuno {

/// The host's side of clipboard sharing: `ClipboardSync::Host` applied to the desktop's clipboard.
/// The host model owns it, and decides by `ClipboardPolicy` when text may move. Main thread only.
///
/// For as long as it lives it looks at every change of the clipboard, with or without a viewer to share with, so that
/// a text once seen concealed is known again whenever it comes back unmarked. Of what others copy, it reads only the
/// types, and the text only of what is marked concealed.
class SharedClipboard {
public:
    SharedClipboard(Base::Executor& executor, Platform::Clipboard& pasteboard);

    /// A session's watch begins: the viewer is owed the marker.
    void restart() { sync_.restart(pasteboard_.changeCount()); }

    /// For a tick on which text may not move, and for a change of the setting.
    void skip() { sync_.skip(pasteboard_.changeCount()); }

    /// For a tick on which text may move: the text or the empty marker to send, if any. Reading what another program
    /// copied can take seconds, so ask the policy again before sending. One poll at a time.
    [[nodiscard]] Base::Task<std::optional<std::string>> poll();

    /// Writes a viewer's text if the exchange accepts it, and answers whether it did. It is never sent back.
    bool apply(std::string text);

    /// Ends once every change so far has been looked at for a secret.
    [[nodiscard]] Base::Task<> caughtUp();

    /// The clipboard's text, if it may be shared and is still that of `changeCount`. Text that was once concealed may
    /// never be, provided that the changes up to `changeCount` have been looked at.
    [[nodiscard]] Base::Task<std::optional<std::string>> shareableText(std::int64_t changeCount);

private:
    void lookForSecrets();
    [[nodiscard]] Base::Task<> learnSecrets();

    Base::Executor& executor_;
    Platform::Clipboard& pasteboard_;
    WimbraKit::ClipboardSync::Host sync_;
    ConcealedTexts concealed_;
    /// The count whose contents were last looked at for a secret.
    std::optional<std::int64_t> inspected_;
    Base::TaskHandle learning_;
    Base::Hold changes_;
};

} // namespace Cavuno
