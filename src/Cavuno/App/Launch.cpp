#include "Cavuno/App/Launch.h"

#include "Base/Allocator.h"
#include "Base/Strings.h"
#include "Cavuno/App/Relocation.h"
#include "Cavuno/App/SingleInstance.h"
#include "Cavuno/App/WimbraHostApp.h"
#include "Platform/Linux/Desktop/LockedInstances.h"
#include "Platform/Linux/Desktop/PaintingThreads.h"
#include "Platform/Linux/Desktop/TerminationSignals.h"
#include "Platform/Linux/Files/XdgFolders.h"
#include "Platform/Linux/X11/XConnection.h"

#include <QApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>

namespace Cavuno {
namespace {

constexpr std::string_view usage = R"(Usage: cavuno [LINK]

Shares this computer with the devices that you pair, and shows other computers.
It lives in the tray, or in a window of its own where there is none. Starting it
again brings it forward.

  LINK       a pairing link, from Copy Link on the other computer
  --help     show this text
  --version  show the version
)";

/// Qt's application object, driving `loop` as the main executor.
class Desktop {
public:
    explicit Desktop(Base::EventLoop& loop) : notifier_(loop.descriptor(), QSocketNotifier::Read) {
        QApplication::setApplicationName("cavuno");
        QApplication::setDesktopFileName(QString::fromUtf8(Platform::bundleIdentifier));
        QApplication::setQuitOnLastWindowClosed(false);
        Platform::keepPaintingThreads();
        QObject::connect(&notifier_, &QSocketNotifier::activated, [&loop] { loop.runOnce(); });
    }

private:
    // Key codes and window identifiers are X11's, so a Wayland desktop is used through its X server too.
    std::array<std::string, 3> words_{"cavuno", "-platform", "xcb"};
    std::array<char*, 4> arguments_{words_[0].data(), words_[1].data(), words_[2].data(), nullptr};
    int count_ = static_cast<int>(words_.size());
    QApplication application_{count_, arguments_.data()};
    QSocketNotifier notifier_;
};

/// Qt would abort, with advice about its plug-ins.
bool canOpenDisplay() {
    try {
        const Platform::XConnection probe("");
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

std::optional<int> relocateIfNeeded(const Platform::Application& application, const Platform::Folders& folders,
                                    const std::vector<std::string>& arguments) {
    Platform::AutostartLoginItem loginItem(folders, application.executable);
    const Relocation relocation{
        .bundle = application.executable,
        .home = QDir::homePath().toStdString(),
        .loginItem = loginItem,
        .exists = [](const Base::Path& path) { return ::access(path.c_str(), F_OK) == 0; },
        .move = [](const Base::Path& from, const Base::Path& to) { std::filesystem::rename(from, to); },
        .launch = Platform::startProgram,
        .pause = [](Base::Duration duration) { std::this_thread::sleep_for(duration); },
    };
    return relocation.relocateIfNeeded(arguments);
}

/// Answers whether the application wants to be started again.
bool runOnce(const Platform::Application& application, const Platform::Folders& folders,
             const Platform::Instances::Links& links) {
    Base::EventLoop loop;
    Platform::LockedInstances instances(loop, folders);
    if (!enforceSingleInstance(instances, folders, links)) {
        return false;
    }
    const Base::Hold signals = Platform::onTerminationSignal(loop, [] { QApplication::exit(); });
    const Desktop desktop(loop);
    WimbraHostApp app(loop, application, folders);
    const Base::Hold activations = instances.onActivation([&app](const auto& opened) { app.activate(opened); });
    if (!links.empty()) {
        app.activate(links);
    }
    QApplication::exec();
    return app.wantsRelaunch();
}

} // namespace

int launch(std::string version, std::string build, const std::vector<std::string>& arguments) {
    Platform::Instances::Links links;
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            fmt::print("{}", usage);
            return EXIT_SUCCESS;
        }
        if (argument == "--version") {
            fmt::print("Cavuno {} ({})\n", version, build);
            return EXIT_SUCCESS;
        }
        if (!argument.starts_with('-')) {
            links.push_back(argument);
        } else if (argument != Relocation::reregisterArgument) {
            fmt::print(stderr, "cavuno: unknown option {}\n\n{}", argument, usage);
            return EXIT_FAILURE;
        }
    }
    if (!canOpenDisplay()) {
        fmt::print(stderr, "{}\n",
                   Base::localized("Cavuno needs a desktop, but the X display cannot be opened. Start it "
                                   "from a graphical session, or set DISPLAY."));
        return EXIT_FAILURE;
    }
    std::signal(SIGPIPE, SIG_IGN);
    Base::keepFreedMemory();

    // Read now: once an update has replaced the file, the link names a deleted one.
    const Platform::Application application{std::move(version), std::move(build),
                                            std::filesystem::read_symlink("/proc/self/exe")};
    const Platform::Folders folders = Platform::xdgFolders();
    if (const std::optional<int> status = relocateIfNeeded(application, folders, arguments)) {
        return *status;
    }
    if (!runOnce(application, folders, links)) {
        return EXIT_SUCCESS;
    }
    // Everything has been given back by now, so the new copy can simply take this process's place.
    ::execl(application.executable.c_str(), application.executable.c_str(), nullptr);
    std::perror("cavuno: starting again");
    return EXIT_FAILURE;
}

} // namespace Cavuno
