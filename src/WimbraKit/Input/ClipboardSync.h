#pragma once

#include "WimbraKit/Input/ClipboardPolicy.h"

#include <functional>
#include <utility>

/// The exchange of clipboard text between a host and a viewer. Change counts alone keep it free of echoes.
namespace WimbraKit::ClipboardSync {

/// Sent in place of text: the host's clipboard has changed, to something that is not shared.
constexpr std::string_view macIsNewer;

using Read = std::function<std::optional<std::string>()>;

/// The text that may be shared. `string` is not called for contents that must not leave, and `unchanged` says
/// afterwards whether they are still the ones that `types` described.
[[nodiscard]] std::optional<std::string> shareableText(std::span<const std::string> types, const Read& string,
                                                       const std::function<bool()>& unchanged);

class Host {
public:
    explicit Host(std::int64_t changeCount) : seen_(changeCount) {}

    /// A session's watch begins.
    void restart(std::int64_t changeCount);
    /// Text may not move just now: whatever was copied will be told only as the marker.
    void skip(std::int64_t changeCount);
    /// What to send, if anything: text or the marker. `read` is called only when the count has moved.
    [[nodiscard]] std::optional<std::string> poll(std::int64_t changeCount, const Read& read);

    /// Whether a viewer's text may be written, which it may not over anything that the viewer has not heard of.
    [[nodiscard]] bool accepts(std::string_view text, std::int64_t changeCount) const;
    /// Takes the count right after a viewer's text was written.
    void wrote(std::int64_t changeCount) { seen_ = changeCount; }

    [[nodiscard]] std::int64_t seen() const { return seen_; }
    [[nodiscard]] bool owesMarker() const { return owesMarker_; }

private:
    std::int64_t seen_;
    bool owesMarker_ = true;
};

/// A viewer's side; the counts are those of its own clipboard.
class Device {
public:
    /// The two clipboards are in step.
    void settle(std::int64_t changeCount);
    void pause(std::int64_t changeCount) { pausedAt_ = changeCount; }
    void forgetPause() { pausedAt_.reset(); }
    /// The marker arrived. What the user copied here during a pause still counts as newer.
    void macIsNewer(std::int64_t changeCount);

    [[nodiscard]] bool sendsOnPaste(std::int64_t changeCount) const { return settled_ != changeCount; }
    /// The text to offer the host just before it pastes.
    [[nodiscard]] std::optional<std::string> textForPaste(const std::function<std::int64_t()>& changeCount,
                                                          const std::function<bool()>& isShareable,
                                                          const Read& read) const;

    [[nodiscard]] std::optional<std::int64_t> settled() const { return settled_; }
    [[nodiscard]] std::optional<std::int64_t> pausedAt() const { return pausedAt_; }

private:
    std::optional<std::int64_t> settled_;
    std::optional<std::int64_t> pausedAt_;
};

} // namespace WimbraKit::ClipboardSync
