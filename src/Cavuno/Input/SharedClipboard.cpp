#include "Cavuno/Input/SharedClipboard.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

Base::Task<std::optional<std::string>> SharedClipboard::poll() {
    const std::int64_t changeCount = pasteboard_.changeCount();
    const std::int64_t seen = sync_.seen();
    std::optional<std::string> text;
    if (changeCount != seen) {
        text = co_await shareableText(changeCount);
        if (sync_.seen() != seen) {
            co_return std::nullopt; // Skipped during the read: these contents are now owed only as the marker.
        }
    }
    co_return sync_.poll(changeCount, [&] { return std::move(text); });
}

bool SharedClipboard::apply(std::string text) {
    if (!sync_.accepts(text, pasteboard_.changeCount())) {
        return false;
    }
    pasteboard_.write(std::move(text), Platform::Clipboard::Visibility::ordinary);
    sync_.wrote(pasteboard_.changeCount());
    return true;
}

Base::Task<std::optional<std::string>> SharedClipboard::shareableText(std::int64_t changeCount) {
    const std::vector<std::string> types = co_await pasteboard_.types();
    // Without a list of types there is no telling whether the contents are a secret.
    if (types.empty()) {
        co_return std::nullopt;
    }
    if (!ClipboardPolicy::isShareable(types)) {
        // A secret is read only to be known again, when a clipboard manager offers the same text without the mark. A
        // passing or generated text is no secret, and is not read at all.
        if (std::ranges::count(types, Platform::Clipboard::concealedType) == 0) {
            co_return std::nullopt;
        }
        if (std::optional<std::string> secret = co_await pasteboard_.text(WimbraProtocol::maxClipboardLength)) {
            concealed_.remember(*secret);
            Base::wipe(*secret);
        }
        co_return std::nullopt;
    }
    std::optional<std::string> text = co_await pasteboard_.text(WimbraProtocol::maxClipboardLength);
    if (text && concealed_.contains(*text)) {
        Base::wipe(*text);
        co_return std::nullopt;
    }
    co_return ClipboardSync::shareableText(
        types, [&] { return std::move(text); }, [&] { return pasteboard_.changeCount() == changeCount; });
}

} // namespace Cavuno
