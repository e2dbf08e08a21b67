/*
 * Takes a concealed text off the clipboard at its deadline by comparing the clipboard's change
 * count with the one noted right after the write.
 */
#include "Cavuno/Input/ConcealedClipboard.h"

namespace Cavuno {

ConcealedClipboard::ConcealedClipboard(Base::Executor& executor, Platform::Clipboard& pasteboard)
    : executor_(executor), pasteboard_(pasteboard) {}

void ConcealedClipboard::write(std::string text, Base::Date until) {
    pasteboard_.write(std::move(text), Platform::Clipboard::Visibility::concealed);
    changeCount_ = pasteboard_.changeCount();
    expiry_ = executor_.postAfter(until - executor_.date(), [this] { clear(); });
}

void ConcealedClipboard::clear() {
    expiry_.release();
    // The exchange empties the stored count first, so a second call matches nothing and clears
    // nothing.
    if (std::exchange(changeCount_, std::nullopt) == pasteboard_.changeCount()) {
        pasteboard_.clear();
    }
}

} // namespace Cavuno
