#pragma once

#include "Base/EventLoop.h"
#include "Platform/InputSink.h"

#include <atomic>

namespace Platform {

/// Input through the X server's XTEST extension. Commands run in order on a thread of their own, because typing has to
/// wait for the program that reads it.
///
/// Construction releases the keys and buttons that a killed run left down and gives back the locks that it changed, so
/// only the running instance makes one.
class XInputSink final : public InputSink {
public:
    /// An empty name means $DISPLAY. Without a server or XTEST, the sink is not available.
    explicit XInputSink(const std::string& displayName);
    ~XInputSink() override;

    [[nodiscard]] bool isAvailable() const override;

    void movePointer(Base::Point position) override;
    void setButton(PointerButton button, bool isDown) override;
    void turnWheel(int horizontalNotches, int verticalNotches) override;

    [[nodiscard]] bool hasKey(std::uint16_t usage) const override;
    void setKey(std::uint16_t usage, bool isDown) override;
    [[nodiscard]] std::optional<RepeatTiming> repeatTiming() const override;

    void setLock(KeyLock lock, bool isOn) override;
    void restoreLocks() override;

    void typeText(std::string text) override;
    void cancelTyping() override { ++cancellations_; }

    [[nodiscard]] bool offers(DesktopAction action) const override;
    void perform(DesktopAction action) override;

private:
    struct Desktop;

    void post(std::function<void(Desktop&)> command);

    std::unique_ptr<Desktop> desktop_;
    std::atomic<std::uint64_t> cancellations_ = 0;
    std::atomic<std::size_t> untypedBytes_ = 0;
    Base::EventThread thread_{"wimbra.input"};
};

} // namespace Platform
