#include "WimbraKit/Input/ClipboardSync.h"

namespace WimbraKit::ClipboardSync {
namespace {

std::optional<std::string> readWhole(const Read& read, const std::function<bool()>& unchanged) {
    std::optional<std::string> text = read();
    return text && ClipboardPolicy::fits(*text) && unchanged() ? std::move(text) : std::nullopt;
}

} // namespace

std::optional<std::string> shareableText(std::span<const std::string> types, const Read& string,
                                         const std::function<bool()>& unchanged) {
    return ClipboardPolicy::isShareable(types) ? readWhole(string, unchanged) : std::nullopt;
}

void Host::restart(std::int64_t changeCount) {
    seen_ = changeCount;
    owesMarker_ = true;
}

void Host::skip(std::int64_t changeCount) {
    if (changeCount != seen_) {
        restart(changeCount);
    }
}

std::optional<std::string> Host::poll(std::int64_t changeCount, const Read& read) {
    const bool owedMarker = std::exchange(owesMarker_, false);
    if (std::exchange(seen_, changeCount) != changeCount) {
        return read().value_or(std::string(macIsNewer));
    }
    return owedMarker ? std::optional<std::string>(macIsNewer) : std::nullopt;
}

bool Host::accepts(std::string_view text, std::int64_t changeCount) const {
    return ClipboardPolicy::fits(text) && changeCount == seen_ && !owesMarker_;
}

void Device::settle(std::int64_t changeCount) {
    settled_ = changeCount;
    forgetPause();
}

void Device::macIsNewer(std::int64_t changeCount) {
    if (!pausedAt_ || pausedAt_ == changeCount) {
        settled_ = changeCount;
    }
    forgetPause();
}

std::optional<std::string> Device::textForPaste(const std::function<std::int64_t()>& changeCount,
                                                const std::function<bool()>& isShareable, const Read& read) const {
    const std::int64_t before = changeCount();
    if (!sendsOnPaste(before) || !isShareable()) {
        return std::nullopt;
    }
    return readWhole(read, [&] { return changeCount() == before; });
}

} // namespace WimbraKit::ClipboardSync
