#pragma once

#include "Cavuno/Input/ConcealedTexts.h"
#include "Platform/Clipboard.h"
#include "WimbraKit/Input/ClipboardSync.h"

namespace Cavuno {

/// The host's side of clipboard sharing: `ClipboardSync::Host` applied to the desktop's clipboard.
/// The host model owns it, and decides by `ClipboardPolicy` when text may move. Main thread only.
class SharedClipboard {
public:
    explicit SharedClipboard(Platform::Clipboard& pasteboard)
        : pasteboard_(pasteboard), sync_(pasteboard.changeCount()) {}

    /// A session's watch begins: the viewer is owed the marker.
    void restart() { sync_.restart(pasteboard_.changeCount()); }

    /// For a tick on which text may not move, and for a change of the setting.
    void skip() { sync_.skip(pasteboard_.changeCount()); }

    /// For a tick on which text may move: the text or the empty marker to send, if any. Reading what another program
    /// copied can take seconds, so ask the policy again before sending. One poll at a time.
    [[nodiscard]] Base::Task<std::optional<std::string>> poll();

    /// Writes a viewer's text if the exchange accepts it, and answers whether it did. It is never sent back.
    bool apply(std::string text);

    /// The clipboard's text, if it may be shared and is still that of `changeCount`. Text that was once concealed may
    /// never be.
    [[nodiscard]] Base::Task<std::optional<std::string>> shareableText(std::int64_t changeCount);

private:
    Platform::Clipboard& pasteboard_;
    WimbraKit::ClipboardSync::Host sync_;
    ConcealedTexts concealed_;
};

} // namespace Cavuno
