/*
 * Simulates a clipboard shared with other programs, with hooks that let a test change it in the
 * middle of a read. Changes by either side go through copy(), which raises the change count and
 * posts a notification to the watchers' executor. Ownership is tracked so that clear() leaves
 * another program's contents alone.
 */
#pragma once

#include "Base/Watchers.h"
#include "Platform/Clipboard.h"

#include <functional>
#include <string>
#include <vector>

namespace Testing {

class FakeClipboard final : public Platform::Clipboard {
public:
    std::optional<std::string> contents;
    Visibility visibility = Visibility::ordinary;
    /// Further types that the next contents are offered in, such as other programs' marks.
    std::vector<std::string> marks;
    int textReads = 0;
    /// Runs while the text is next read.
    std::function<void()> duringRead = [] {};
    /// Runs while the types are next read.
    std::function<void()> duringTypes = [] {};

    /// Another program copies `text`, or something that is not text.
    void copy(std::optional<std::string> text, Visibility marked = Visibility::ordinary) {
        contents = std::move(text);
        visibility = marked;
        marks.clear();
        isOwn_ = false;
        ++changeCount_;
        // Posted, not called, so watchers hear of the change when the executor runs. Before the
        // first watch() there is no executor, and just the count changes.
        if (executor_) {
            executor_->post([watchers = watchers_] { watchers.notify(); });
        }
    }

    [[nodiscard]] std::int64_t changeCount() const override { return changeCount_; }

    Base::Hold watch(Base::Executor& executor, std::function<void()> onChange) override {
        // One executor serves all watchers: the latest one given.
        executor_ = &executor;
        return watchers_.add(std::move(onChange));
    }

    [[nodiscard]] Base::Task<std::vector<std::string>> types() override {
        std::vector<std::string> types{contents ? "text/plain" : "image/png"};
        if (visibility == Visibility::concealed) {
            types.emplace_back(concealedType);
        }
        types.insert(types.end(), marks.begin(), marks.end());
        // The list is already built, so a copy made by this hook does not show in it. The hook is
        // swapped out before it runs, so it runs once and may set its own successor.
        std::exchange(duringTypes, [] {})();
        co_return types;
    }

    [[nodiscard]] Base::Task<std::optional<std::string>> text(std::size_t maxBytes) override {
        ++textReads;
        // Runs before the contents are looked at, unlike the hook in types(): a copy made here is
        // what the read returns.
        std::exchange(duringRead, [] {})();
        // Text of exactly maxBytes still fits. Longer text is withheld whole, not cut.
        const bool fits = contents && contents->size() <= maxBytes;
        co_return fits ? contents : std::nullopt;
    }

    void write(std::string text, Visibility marked) override {
        copy(std::move(text), marked);
        // Must follow copy(), which marks the contents as another program's.
        isOwn_ = true;
    }

    void clear() override {
        if (isOwn_) {
            copy(std::nullopt);
        }
    }

private:
    std::int64_t changeCount_ = 0;
    bool isOwn_ = false;
    Base::Executor* executor_ = nullptr;
    Base::Watchers<> watchers_;
};

} // namespace Testing
