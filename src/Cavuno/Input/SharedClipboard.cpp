#include "Cavuno/Input/SharedClipboard.h"

#include <algorithm>

namespace Cavuno {

using namespace WimbraKit;

SharedClipboard::SharedClipboard(Base::Executor& executor, Platform::Clipboard& pasteboard)
    : executor_(executor), pasteboard_(pasteboard), sync_(pasteboard.changeCount()) {
    changes_ = pasteboard_.watch(executor_, [this] { lookForSecrets(); });
    lookForSecrets(); // What is there already.
}

Base::Task<std::optional<std::string>> SharedClipboard::poll() {
    const std::int64_t changeCount = pasteboard_.changeCount();
    const std::int64_t seen = sync_.seen();
    std::optional<std::string> text;
    if (changeCount != seen) {
        co_await caughtUp(); // A secret that the look at an earlier change is reading is known before this is.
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
    // A secret among them is known already: every change is looked at for one.
    if (!ClipboardPolicy::isShareable(types)) {
        co_return std::nullopt;
    }
    std::optional<std::string> text = co_await pasteboard_.text(WimbraProtocol::maxClipboardLength);
    // A text copied during the read may be a secret whose mark came after the types, and that is yet to be learnt.
    if (text && (concealed_.contains(*text) || pasteboard_.changeCount() != changeCount)) {
        Base::wipe(*text);
        co_return std::nullopt;
    }
    co_return ClipboardSync::shareableText(
        types, [&] { return std::move(text); }, [&] { return pasteboard_.changeCount() == changeCount; });
}

Base::Task<> SharedClipboard::caughtUp() {
    lookForSecrets();
    co_await learning_.finished();
}

void SharedClipboard::lookForSecrets() {
    if (!learning_.isActive()) {
        learning_ = Base::spawn(executor_, learnSecrets());
    }
}

// A secret is read only to be known again, when a clipboard manager offers the same text without the mark. A passing
// or generated text is no secret, and is not read at all. Changes that come while a look is under way are looked at
// after it, the last of them only.
Base::Task<> SharedClipboard::learnSecrets() {
    while (inspected_ != pasteboard_.changeCount()) {
        inspected_ = pasteboard_.changeCount();
        const std::vector<std::string> types = co_await pasteboard_.types();
        // Once the mark is seen, what is there is read as the secret even if the contents changed meanwhile: a
        // clipboard manager may have taken the secret over, unmarked, while the types were on their way. A harmless
        // text copied in that moment is then held back, which is the safe side. Later changes get a turn of their own.
        if (std::ranges::count(types, Platform::Clipboard::concealedType) == 0) {
            continue;
        }
        if (std::optional<std::string> secret = co_await pasteboard_.text(WimbraProtocol::maxClipboardLength)) {
            concealed_.remember(*secret);
            Base::wipe(*secret);
        }
    }
}

} // namespace Cavuno
