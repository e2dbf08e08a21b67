/*
 * Checks on a real X server when a window counts as covered. Another window is moved over it,
 * partly aside, back and away, while Qt events are processed until the expected state arrives. An
 * observer on a manual executor records each change along the way.
 */
#include "Platform/Linux/Desktop/XCoveredWindows.h"
#include "support/ManualExecutor.h"
#include "support/TestDisplay.h"
#include "support/TestWindow.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace Platform {
namespace {

/// The application object, on the X server named.
class Application {
public:
    explicit Application(const std::string& display) {
        // Both variables must be set before the application is constructed, because Qt reads them
        // then; hence the optional.
        qputenv("DISPLAY", QByteArray::fromStdString(display));
        qputenv("QT_QPA_PLATFORM", "xcb");
        application_.emplace(count_, arguments_.data());
    }

private:
    // Qt keeps references to the argument count and array, so these members come before
    // application_ and are destroyed after it.
    std::array<char, 7> name_{"cavuno"};
    std::array<char*, 2> arguments_{name_.data(), nullptr};
    int count_ = 1;
    std::optional<QGuiApplication> application_;
};

TEST(XCoveredWindows, AWindowIsCoveredOnlyWhileOthersHideAllOfIt) {
    const Testing::TestDisplay server;
    const Application application(server.name());
    Testing::ManualExecutor executor;
    const XCoveredWindows windows;

    QWindow window;
    window.setGeometry(100, 100, 200, 150);
    window.show();
    const auto id = static_cast<std::uintptr_t>(window.winId());
    std::vector<bool> seen;
    const Base::Observer observer = Base::Observer::onChange(
        executor, [&] { return windows.isCovered(id); }, [&](bool isCovered) { seen.push_back(isCovered); });
    // Returns false if the state hasn't come within ten seconds. Running the executor before
    // returning lets the observer record this change before the next move.
    const auto waitUntil = [&](bool isCovered) {
        const QDeadlineTimer deadline(10'000);
        while (windows.isCovered(id) != isCovered && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        executor.runUntilIdle();
        return windows.isCovered(id) == isCovered;
    };
    while (!window.isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_FALSE(windows.isCovered(id));

    // The window spans 100 to 300 across and 100 to 250 down. The cover spans 50 to 450 and 50 to
    // 350, so it hides everything; at x = 150 the columns from 100 to 150 show.
    Testing::TestWindow cover(server.name(), 50, 50, 400, 300);
    EXPECT_TRUE(waitUntil(true));
    cover.move(150, 50); // a strip on the left shows
    EXPECT_TRUE(waitUntil(false));
    cover.move(90, 90);
    EXPECT_TRUE(waitUntil(true));
    cover.hide();
    EXPECT_TRUE(waitUntil(false));
    EXPECT_EQ(seen, (std::vector{true, false, true, false}));

    // An ID that belongs to no window counts as not covered.
    EXPECT_FALSE(windows.isCovered(0));
}

} // namespace
} // namespace Platform
