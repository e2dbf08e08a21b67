/*
 * Builds the platform back ends, the models and the windows, and hands each what it needs.
 * Construction follows the order of the member declarations, and the helpers that fill the service
 * structs are called in the middle of it. Such a helper may therefore read only members declared
 * above the one it serves, while its callbacks may reach later ones once construction is over.
 * Destruction runs the other way: windows, models, a drain of the loop, then the platform.
 */
#include "Cavuno/App/WimbraHostApp.h"

#include "Cavuno/Views/Sharing/PermissionsView.h"
#include "Platform/Linux/Files/XdgFolders.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

namespace Cavuno {
namespace {

/// Unlike Qt's `quit`, no window can refuse it.
void quit() {
    // This only tells the event loop to return, with status 0. The caller's own code still runs
    // on.
    QCoreApplication::exit();
}

// Called from the initialiser of crashes_, so the recorder is installed before the back ends are
// made.
Platform::CrashRecorder recordCrashes(const Platform::Application& application, const Platform::Folders& folders) {
    Platform::CrashRecorder recorder(folders);
    recorder.install(application.version);
    return recorder;
}

} // namespace

// Members missing from this list, such as secrets_ and discovery_, are built by their own
// initialisers. They are declared before backEnds_, which is given them here.
WimbraHostApp::WimbraHostApp(Base::EventLoop& loop, const Platform::Application& application,
                             const Platform::Folders& folders)
    : loop_(loop),
      application_(application),
      configuration_(Platform::loadApplicationConfiguration(folders)),
      crashes_(recordCrashes(application, folders)),
      defaults_(folders),
      backEnds_(loop,
                {
                    .folders = folders,
                    .network = GlissarkNet::GlissarkNetwork::current(configuration_),
                    .defaults = defaults_,
                    .secrets = secrets_,
                    .discovery = discovery_,
                    .interfaces = interfaces_,
                    .diagnostics = crashes_,
                },
                {}),
      loginItem_(folders, application.executable),
      model_(backEnds_.services(hostShell())),
      viewer_(model_, clientEnvironment(folders)) {}

void WimbraHostApp::activate(const std::vector<std::string>& links) {
    // With no links this is a plain second start, and the menu bar label comes forward. With two
    // links, openLink runs twice, in their order, and the label is left alone.
    if (links.empty()) {
        menuBarLabel_.comeForward();
    }
    for (const std::string& link : links) {
        scenes_.openLink(link);
    }
}

HostShell WimbraHostApp::hostShell() {
    return {.openSettings = explainPermission, .prepareRelaunch = [this] { prepareRelaunch(); }, .quit = quit};
}

// Called while viewer_ is being made. It reads model_.name and passes inputPreferences_, so both
// must stay declared above viewer_.
ClientEnvironment WimbraHostApp::clientEnvironment(const Platform::Folders& folders) {
    return {
        .executor = loop_,
        .keyring = backEnds_.keyring(),
        .discovery = discovery_,
        .displays = backEnds_.displays,
        .videoDecoding = decoding_,
        .soundPlayback = backEnds_.sound,
        .soundCodec = backEnds_.soundCodec,
        .imageCodec = backEnds_.images,
        .keychain = keychain_,
        .secrets = secrets_,
        .defaults = defaults_,
        .preferences = inputPreferences_,
        .folders = folders,
        .deviceName = model_.name,
    };
}

UpdateServices WimbraHostApp::updateServices() {
    // The order matters: if prepareRelaunch throws, quit is not reached and the application keeps
    // running.
    const auto relaunch = [this] {
        prepareRelaunch();
        quit();
    };
    return {
        .executor = loop_,
        .background = installer_,
        .application = application_,
        .configuration = configuration_,
        .defaults = defaults_,
        .http = http_,
        .shell = shell_,
        .relaunch = relaunch,
    };
}

// The openWindow callback uses scenes_, which is declared after context_, so it must not be called
// before the constructor has finished. The tray is passed as a function, so it is looked for when
// asked and not once here.
ShellContext WimbraHostApp::shellContext() {
    return {
        .model = model_,
        .mainTab = mainTab_,
        .application = application_,
        .configuration = configuration_,
        .defaults = defaults_,
        .clipboard = backEnds_.clipboard,
        .captureExclusion = backEnds_.screenCapture,
        .loginItem = loginItem_,
        .shell = shell_,
        .floatingWindows = floatingWindows_,
        .hasTray = QSystemTrayIcon::isSystemTrayAvailable,
        .openWindow = [this](Scene scene) { scenes_.open(scene); },
        .checkForUpdates = updates_.checkForUpdates(),
        .quit = quit,
    };
}

void WimbraHostApp::prepareRelaunch() {
    // Checked before the flag is set, so an executable that is gone or may not be run leaves
    // wantsRelaunch() as it was.
    if (::access(application_.executable.c_str(), X_OK) != 0) {
        Base::throwSystemError(application_.executable);
    }
    wantsRelaunch_ = true;
}

} // namespace Cavuno
