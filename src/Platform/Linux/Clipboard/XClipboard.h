#pragma once

#include "Base/EventLoop.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/Clipboard/XSelectionReader.h"

namespace Platform {

/// The X server's CLIPBOARD selection. A thread of its own serves what we wrote, so that this very program can paste it
/// while its main thread waits. As with any X program, what we wrote goes away with us.
class XClipboard final : public Clipboard {
public:
    /// An empty name means $DISPLAY. Without a server or XFIXES the clipboard stays empty.
    /// A program has `readTimeout` to hand over what it copied.
    explicit XClipboard(const std::string& displayName, Base::Duration readTimeout = 3s);
    ~XClipboard() override;

    [[nodiscard]] std::int64_t changeCount() const override;
    Base::Hold watch(Base::Executor& executor, std::function<void()> onChange) override;
    [[nodiscard]] Base::Task<std::vector<std::string>> types() override;
    [[nodiscard]] Base::Task<std::optional<std::string>> text(std::size_t maxBytes) override;
    void write(std::string text, Visibility visibility) override;
    void clear() override;

private:
    struct Selection;
    struct Watcher {
        Base::Executor& executor;
        /// Touched only on `executor`.
        std::function<void()> onChange;
    };

    [[nodiscard]] Base::Task<std::optional<XSelectionReader::Data>> read(std::string target, std::size_t maxBytes);
    void post(Base::Job job);
    void handleEvents();
    void ownerChanged(xcb_window_t owner, xcb_timestamp_t time);
    /// With the lock held, after the count has risen.
    void counted();

    mutable std::mutex mutex_;
    std::int64_t changeCount_ = 0;
    /// Writes that are counted already, but that the server has yet to confirm.
    int unconfirmedWrites_ = 0;
    bool holdsOurText_ = false;
    std::shared_ptr<Watcher> watcher_;

    // The selection's timers and watch must go before their loop; the destructor stops the thread first.
    Base::EventThread thread_{"wimbra.paste"};
    std::unique_ptr<Selection> selection_;
};

} // namespace Platform
