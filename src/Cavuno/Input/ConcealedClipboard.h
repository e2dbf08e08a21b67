#pragma once

#include "Base/Executor.h"
#include "Platform/Clipboard.h"

namespace Cavuno {

/// Puts a secret on the clipboard, marked so that neither clipboard managers nor viewers get it, and takes it off again
/// unless something else has been copied since. Main thread only.
class ConcealedClipboard {
public:
    ConcealedClipboard(Base::Executor& executor, Platform::Clipboard& pasteboard);

    void write(std::string text, Base::Date until);
    void clear();

private:
    Base::Executor& executor_;
    Platform::Clipboard& pasteboard_;
    /// The clipboard's count right after the write that may still need clearing.
    std::optional<std::int64_t> changeCount_;
    Base::Hold expiry_;
};

} // namespace Cavuno
