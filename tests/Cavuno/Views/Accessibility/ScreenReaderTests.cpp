#include "WimbraKit/Session/ConnectProgress.h"
#include "support/Await.h"
#include "support/TestBus.h"
#include "support/TestDisplay.h"
#include "support/Views/ConnectTabRig.h"
#include "support/Views/Inspection.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

// Freed memory is filled, so that Qt's own code, which the address checker does not watch, fails at once when it reads
// a destroyed object instead of finding the object's former contents still there.
extern "C" const char* __asan_default_options() { // NOLINT(bugprone-reserved-identifier)
    return "max_free_fill_size=4096";
}

namespace Cavuno {
namespace {

using namespace Testing;
using namespace std::chrono_literals;

/// An X display and a session bus of the test's own, with the accessibility bus that the desktop runs for every user,
/// and this process's application on them as a screen reader finds it.
class AccessibleDesktop {
public:
    AccessibleDesktop() {
        bus_.useInThisProcess();
        launcher_ = std::make_unique<Process>(
            Command{{"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"}, bus_.environment()});
        bus_.waitFor("org.a11y.Bus");

        ::setenv("DISPLAY", display_.name().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
        application_ = std::make_unique<QApplication>(count_, arguments_);
        QApplication::setQuitOnLastWindowClosed(false);
        if (!eventually([] {
                QApplication::processEvents();
                return QAccessible::isActive();
            })) {
            throw std::runtime_error("Qt did not join the accessibility bus");
        }
    }

    ~AccessibleDesktop() {
        application_.reset();
        ::unsetenv("DISPLAY");
    }

    /// A program that reads the accessibility tree of every application, over and over, until it is destroyed.
    [[nodiscard]] std::unique_ptr<Process> startReader() const {
        auto reader =
            std::make_unique<Process>(Command{{"/usr/bin/python3", "-B", CAVUNO_TREE_READER}, bus_.environment()});
        reader->waitForOutput("reading");
        return reader;
    }

private:
    TestDisplay display_;
    TestBus bus_;
    std::unique_ptr<Process> launcher_;
    int count_ = 1;
    char name_[7] = "cavuno";
    char* arguments_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

class ScreenReaderTest : public testing::Test {
protected:
    /// Lets the event loop run for a moment, as it does between two changes in the program, so that the reader's
    /// questions meet the window's changes and deletions in the order in which they come. While `isThorough`, the
    /// moment lasts until the reader has read the whole tree again from its start.
    void pause() {
        const std::size_t walks = walksSoFar();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            executor.runUntilIdle();
            if (!isThorough || walksSoFar() >= walks + 2) {
                loop.quit();
            }
        });
        QTimer::singleShot(30s, &loop, [&loop] { loop.exit(1); });
        tick.start(1ms);
        if (loop.exec() != 0) {
            throw std::runtime_error("The reader stopped reading:\n" + reader->errors());
        }
    }

    std::size_t walksSoFar() const {
        const std::string output = reader->output();
        std::size_t count = 0;
        for (std::size_t at = output.find("walked\n"); at != std::string::npos; at = output.find("walked\n", at + 1)) {
            ++count;
        }
        return count;
    }

    SessionWindow& window() { return rig.sessionWindow(host); }

    void act(std::string_view name) {
        perform(window(), name);
        pause();
    }

    AccessibleDesktop desktop;
    std::unique_ptr<Process> reader = desktop.startReader();
    ManualExecutor executor;
    ViewStage stage{executor};
    ConnectTabRig rig{executor, stage};
    ScriptedHost host = rig.system.makeHost("Studio");
    bool isThorough = true;
};

TEST_F(ScreenReaderTest, TheViewerOutlivesAScreenReaderThatReadsItsSessionWindowThroughEveryState) {
    rig.system.storePaired({host.record()});
    for (int round = 0; round < 200; ++round) {
        rig.model().connect(host.record());
        pause();
        rig.stream(host);
        pause();
        host.drop();
        pause();
        executor.advance(WimbraKit::ConnectProgress::reconnectLimit);
        pause();

        act("Try Again");
        host.failDial();
        pause();

        act("Try Again");
        rig.stream(host);
        host.send(WimbraKit::Messages::ControlTakenOver{"iPad"});
        pause();

        act("Take Control Back");
        rig.stream(host);
        host.close();
        pause();
        act("Close");
        ASSERT_FALSE(rig.model().session()) << "round " << round;
        isThorough = false;
    }

    // It heard each state, so it read the window while it changed.
    const std::string heard = reader->output();
    for (const std::string_view text : {
             "Connecting to “Studio”…",
             "Remote display",
             "Reconnecting to “Studio”…",
             "The connection to “Studio” was lost.",
             "“Studio” isn’t responding on this network.",
             "Another device (iPad) took control of “Studio”.",
             "“Studio” closed the connection.",
         }) {
        EXPECT_NE(heard.find(text), std::string::npos) << text << " is not among what it read:\n" << heard;
    }
    EXPECT_TRUE(reader->isRunning()) << reader->errors();
}

} // namespace
} // namespace Cavuno
