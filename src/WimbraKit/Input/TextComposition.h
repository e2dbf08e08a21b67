#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace WimbraKit {

/// Follows the marked text of a viewer's input method, and how much of it is already on the host, so that nothing is
/// typed twice or left behind. Each operation gives what to do on the host, in order.
class TextComposition {
public:
    struct Effect {
        enum class Kind { type, commit, deleteBackward };

        Kind kind;
        std::string text = {};

        bool operator==(const Effect&) const = default;
    };
    using Effects = std::vector<Effect>;

    /// In UTF-16 units of the marked text; `end` lies outside.
    struct Range {
        std::int64_t start = 0;
        std::int64_t end = 0;

        bool operator==(const Range&) const = default;
    };

    /// A `latched` composition is typed on the host as it goes.
    [[nodiscard]] Effects setMarked(std::string text, Range selection, bool latched);
    [[nodiscard]] Effects unmark();
    [[nodiscard]] Effects insert(std::string_view text);
    [[nodiscard]] Effects deleteBackward();
    [[nodiscard]] Effects replace(Range range, std::string_view text);

    [[nodiscard]] const std::string& marked() const { return marked_; }
    [[nodiscard]] Range selection() const { return selection_; }
    /// The start of the marked text that has been typed on the host.
    [[nodiscard]] const std::string& onHost() const { return onHost_; }
    /// The rest of it.
    [[nodiscard]] std::string pending() const;

    [[nodiscard]] bool isComposing() const { return !pending().empty(); }
    [[nodiscard]] bool hasMarked() const { return !marked_.empty(); }
    [[nodiscard]] std::int64_t length() const;

    bool operator==(const TextComposition&) const = default;

private:
    void mark(std::string text, Range selection);
    [[nodiscard]] Range clamped(Range range) const;

    std::string marked_;
    Range selection_;
    std::string onHost_;
};

} // namespace WimbraKit
