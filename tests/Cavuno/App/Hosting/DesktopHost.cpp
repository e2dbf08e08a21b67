/*
 * Puts the host application together inside the test process and looks at its desktop over an X
 * connection of its own. restart builds upwards from the stored defaults and secrets through the
 * back ends to the model, and quit takes down the model before the back ends that serve it. The
 * model's loop turns while a test waits, so whatever happens asynchronously has to be awaited with
 * waitFor. Between quit and restart there is no model, and connect, share and makeApprovedDevice
 * must not be called.
 */
#include "DesktopHost.h"

#include "Base/Text.h"
#include "Platform/Linux/Video/LibavDecoding.h"
#include "support/Bitmap.h"

#include <xcb/screensaver.h>

#include <algorithm>

namespace Testing {

using namespace WimbraKit;

// keychain_ refers to the caller's keychain, which must outlive this object, or to
// memoryKeychain_, which is declared ahead of it. Either one survives a restart, so stored secrets
// do too.
DesktopHost::DesktopHost(const TestDisplay::Options& screen, Platform::Keychain* keychain)
    : display(screen), keychain_(keychain ? *keychain : memoryKeychain_) {
    Testing::connect(hostNetwork, {"eth0", {"10.7.0.1/24"}}, viewerNetwork, {"eth0", {"10.7.0.2/24"}});
    // Lasts as long as this object, so what the thread opens from here on is on the host's
    // network. It has to come before restart, which brings up the model and its ticket.
    visit_ = hostNetwork.enter();
    restart();
}

DesktopHost::~DesktopHost() = default;

// Leaves the defaults and secrets in place for restart to replace. A second call does nothing, as
// both optionals are empty by then.
void DesktopHost::quit() {
    model_.reset();
    backEnds_.reset();
}

void DesktopHost::restart() {
    quit();
    // Replaces the object that the old back ends were built on, which is why quit comes first. The
    // new one starts from the home folder, so settings have been through the files.
    defaults_.emplace(home_.folders());
    secrets_.emplace(keychain_);
    const Cavuno::LinuxHostBackEnds::Application application{
        home_.folders(), GlissarkNet::GlissarkNetwork::homeOnly(), *defaults_, *secrets_, *discovery_, interfaces,
        diagnostics_};
    backEnds_.emplace(loop, application,
                      Cavuno::LinuxHostBackEnds::Desktop{display.name(), sound.address(), bus.address(), "none"});
    restartModel();
}

void DesktopHost::restartModel() {
    // Destroys a model that is still there before making the next. The ticket arrives later
    // through the loop, and connect reads it without asking whether it is there, hence the wait.
    model_.emplace(backEnds_->services({}));
    waitFor("the host's ticket", [this] { return model_->ticket->has_value(); });
}

void DesktopHost::useAvahi() {
    // The back ends hold on to the discovery that is replaced below, so they have to go first. A
    // second call starts no second daemon and is a plain restart.
    quit();
    if (!avahi_) {
        avahi_.emplace(hostNetwork, "studio");
        discovery_ = std::make_unique<Platform::AvahiServiceDiscovery>(loop);
    }
    restart();
}

ViewerDevice DesktopHost::makeDevice() {
    // Made inside the viewers' network, since a socket belongs to the network that its thread is
    // in when it is opened.
    return viewerNetwork.inside([this] { return ViewerDevice(loop, interfaces); });
}

ViewerDevice DesktopHost::makeApprovedDevice() {
    ViewerDevice device = makeDevice();
    // Written straight into the list, without pairing, so tests about other things need no prompt.
    model_->approvedDevices.change([&](ApprovedDevices& devices) { devices.approve({device.nodeID(), "Device"}); });
    return device;
}

DesktopHost::Viewer DesktopHost::connect(ViewerDevice& device) {
    return device.connect(model_->ticket->value());
}

DesktopHost::Viewer DesktopHost::share(ViewerDevice& device, std::string name) {
    Viewer viewer = connect(device);
    viewer->watch(viewer->enter(std::move(name)).at(0).id);
    return viewer;
}

void DesktopHost::waitFor(std::string_view what, const std::function<bool()>& condition, Base::Duration timeout) {
    // Much of what is awaited happens in other processes, and wakes nobody here.
    const Base::Instant deadline = loop.now() + timeout;
    // Checked before the deadline, so a condition that holds already returns without a turn of the
    // loop. Short turns of 10 ms keep the check going when nothing wakes the loop.
    while (!condition()) {
        if (loop.now() > deadline) {
            throw std::runtime_error("waited in vain for " + std::string(what) + "\n" + log.text());
        }
        loop.runOnce(10ms);
    }
}

Base::PixelSize DesktopHost::waitForPicture(ScriptedViewer& viewer, std::uint32_t color) {
    Platform::LibavDecoding decoding;
    std::unique_ptr<Platform::VideoDecoder> decoder;
    std::uint32_t nextSequence = 0;
    Platform::Picture picture;
    waitFor("the picture", [&] {
        for (const Messages::VideoFrame& frame : viewer.take<Messages::VideoFrame>()) {
            if (frame.header.isKeyframe) {
                // A keyframe needs nothing before it, so a fresh decoder can start here. Frames
                // that come before the first one are skipped.
                decoder = decoding.makeDecoder(Platform::VideoStandard::h264);
                picture = {};
            } else if (frame.header.sequence != nextSequence) {
                // After frame 7 nextSequence is 8. If 9 comes instead, it builds on a frame that
                // is missing, so decoding stops until the next keyframe.
                decoder.reset();
            }
            nextSequence = frame.header.sequence + 1;
            if (decoder) {
                decoder->decode(frame.data);
                decoder->draw(picture);
            }
        }
        // The width is 0 until something has been drawn, which also keeps the middle of an empty
        // picture from being read. The colour is compared with some slack because the video is
        // lossy.
        return picture.width > 0 && colorDistance(picture.at(picture.width / 2, picture.height / 2), color) < 12;
    });
    return {picture.width, picture.height};
}

std::string DesktopHost::xrandr(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), "xrandr");
    return run(display.command(std::move(arguments)));
}

Base::PixelSize DesktopHost::screenSize() const {
    // Asks the server afresh, as the size in the connection's setup data dates from when it was
    // opened.
    const auto geometry = x_.call(xcb_get_geometry, xcb_get_geometry_reply, x_.root());
    return {geometry->width, geometry->height};
}

Base::Point DesktopHost::pointer() const {
    const auto state = x_.call(xcb_query_pointer, xcb_query_pointer_reply, x_.root());
    return {static_cast<double>(state->root_x), static_cast<double>(state->root_y)};
}

bool DesktopHost::isAnyButtonDown() const {
    constexpr unsigned buttons = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3;
    return (x_.call(xcb_query_pointer, xcb_query_pointer_reply, x_.root())->mask & buttons) != 0;
}

bool DesktopHost::isAnyKeyDown() const {
    const auto keymap = x_.call(xcb_query_keymap, xcb_query_keymap_reply);
    // The reply has one bit for each key code, eight to a byte, so a byte that is not zero means a
    // key is held.
    return std::ranges::any_of(keymap->keys, [](std::uint8_t eightKeys) { return eightKeys != 0; });
}

std::string DesktopHost::layouts() const {
    const std::string names = x_.property(x_.root(), x_.atom("_XKB_RULES_NAMES")).value();
    // The property lists rules, model, layout, variant and options with a zero byte after each, so
    // the layouts are the third part.
    return std::string(Base::split(names, '\0').at(2));
}

bool DesktopHost::isKeptAwake() {
    const auto info = [this] {
        return x_.call(xcb_screensaver_query_info, xcb_screensaver_query_info_reply, x_.root());
    };
    const auto isSaving = [&] { return info()->state == XCB_SCREENSAVER_STATE_ON; };
    xcb_set_screen_saver(x_.get(), 1, 0, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(x_.get(), XCB_SCREEN_SAVER_RESET);
    // Ends when the saver comes on, or after 1.5 s without input. That is half a second past the
    // timeout, so if the saver is still off by then, something is holding it back.
    waitFor("an idle spell", [&] { return isSaving() || info()->ms_since_user_input > 1500; });
    // Read before the reset below, which would switch the saver off and lose the answer. The
    // timeout of 0 then disables it again.
    const bool didSave = isSaving();
    xcb_set_screen_saver(x_.get(), 0, 0, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
    xcb_force_screen_saver(x_.get(), XCB_SCREEN_SAVER_RESET);
    return !didSave;
}

} // namespace Testing
