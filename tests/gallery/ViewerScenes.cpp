/*
 * Stages the connecting side: the list of computers in its different layouts and states, the
 * dialogs opened from it, and the session window. Household fills a ConnectTabRig with stored,
 * advertised and partly described computers; the scenes then open the rig, drive its model or a
 * scripted host, and capture. Stored data goes in before open(), so the window starts with it.
 * Dialogs are closed after their picture, so that the next one is frontmost.
 */
#include "Gallery.h"
#include "support/Views/ConnectTabRig.h"
#include "support/Views/Inspection.h"

#include <QPainter>
#include <QPushButton>

namespace {

using namespace Testing;
using namespace WimbraKit;

// The run of 200 letters offers no place to break, so wrapping alone can't make the name fit.
const std::string longName = "The workstation in the corner of the upstairs office " + std::string(200, 'W');

Platform::Bitmap wallpaper(QColor sky, QColor hills) {
    Platform::Bitmap bitmap{{640, 360}, std::vector<std::uint32_t>(640 * 360)};
    // The image draws straight into the bitmap's pixels and owns no copy, so the vector must not
    // be resized while it is in use. Rows of 640 four-byte pixels leave no padding, which lets the
    // two layouts match.
    QImage image(reinterpret_cast<uchar*>(bitmap.pixels.data()), 640, 360, QImage::Format_RGB32);
    QLinearGradient dusk(0, 0, 0, 300);
    dusk.setStops({{0, hills}, {1, sky}});
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.fillRect(image.rect(), dusk);
    painter.setBrush(hills.darker(120));
    // The centre lies below the bottom edge at 360, so only the top of the ellipse shows: 460 -
    // 230 puts its crest at 230. The darker hill in front peaks at 270.
    painter.drawEllipse(QPoint(480, 460), 380, 230);
    painter.setBrush(hills.darker(190));
    painter.drawEllipse(QPoint(120, 500), 420, 230);
    // Ends the painting before the pixels are handed back.
    painter.end();
    return bitmap;
}

/// Computers in every status, with more or less known about each.
struct Household : ConnectTabRig {
    // The hosts declared below are initialised after the base class, whose system makes them, and
    // before this body, so they can be used here.
    explicit Household(Gallery::Studio& studio) : ConnectTabRig(studio.executor, studio.stage) {
        const Base::Date now = studio.executor.date();
        const std::vector<CachedDisplay> two{{1, "Studio Display", 2560, 1440, true},
                                             {2, "Side & <Portrait>", 1200, 1920}};

        PairedHost desk = described(studioHost, now - 5min, two);
        PairedHost portable = described(laptop, now - 3h, {{1, "Built-in", 3024, 1964, true}});
        portable.modelIdentifier = "Mac15,3";
        portable.modelName.reset();
        portable.os = HostOS::macOS;
        portable.osVersion = "14.5";
        PairedHost asleep = described(attic, now - 72h, {two[0]});
        asleep.remoteAccess = false;
        // The host with the tricky name is stored as its bare record, so it shows a computer about
        // which nothing more was filled in.
        system.storePaired({desk, portable, asleep, system.makeHost(std::string(trickyName)).record(),
                            described(system.makeHost(longName), now - 20h, {})});
        system.storeWallpaper(studioHost.id, 1, wallpaper(QColor(0xFFB37A), QColor(0x4B3F8F)));
        system.storeWallpaper(laptop.id, 1, wallpaper(QColor(0xBDF0D8), QColor(0x1F7A8C)));
        system.storeWallpaper(attic.id, 1, wallpaper(QColor(0xFFD9A0), QColor(0xC2553D)));
        // Kitchen is advertised but not paired; the laptop and the attic server are paired but not
        // advertised.
        advertise({studioHost.service(), system.makeHost("Kitchen").service(), system.makeHost(longName).service()});
    }

    static PairedHost described(const ScriptedHost& host, Base::Date seen, std::vector<CachedDisplay> displays) {
        PairedHost record = host.record();
        record.modelName = "Linux PC";
        record.os = HostOS::windows;
        record.osVersion = "6.1";
        record.displays = std::move(displays);
        record.lastConnected = seen;
        return record;
    }

    ScriptedHost studioHost = system.makeHost("Studio");
    ScriptedHost laptop = system.makeHost("Mara’s laptop");
    ScriptedHost attic = system.makeHost("Attic server");
};

// The width is what tells the three forms apart; extraHeight makes room for larger text. The
// window keeps the last size, so pictures taken afterwards show it 400 wide unless it is resized.
void captureForms(Gallery::Studio& studio, ConnectTabRig& rig, int extraHeight) {
    const std::pair<const char*, QSize> forms[] = {{"grid", {980, 1040}}, {"rows", {620, 860}}, {"cards", {400, 1000}}};
    for (const auto& [name, size] : forms) {
        rig.window.resize(size + QSize(0, extraHeight));
        studio.capture(name, rig.window);
    }
}

void captureAndClose(Gallery::Studio& studio, const std::string& name) {
    studio.captureFrontmost(name);
    // captureFrontmost throws when nothing is open, so the pointer is good here. Settling
    // afterwards lets the close finish before the next step looks for a frontmost window.
    ViewStage::frontmost()->close();
    studio.stage.settle();
}

const Gallery::Scene computers("computers", [](Gallery::Studio& studio) {
    Household rig(studio);
    rig.open();
    studio.capture("default", rig.window);
    // The laptop is given no answer, so the forms are captured with this attempt under way;
    // endSession clears it before the dialogs.
    rig.model().connect(rig.laptop.record());
    captureForms(studio, rig, 0);
    rig.model().endSession();

    perform(rig.window, "Studio*", "Rename");
    captureAndClose(studio, "rename");
    perform(rig.window, "Studio*", "Choose Display");
    captureAndClose(studio, "choose-display");
    perform(rig.window, "The workstation*", "Unpair");
    captureAndClose(studio, "unpair");
    // Found by object name, which holds the host's id, so the button belongs to this computer
    // whatever its label says.
    rig.window.findChild<QPushButton*>(QString::fromStdString("more " + rig.studioHost.id.text()))->click();
    captureAndClose(studio, "menu");

    rig.openedLink = "garbage";
    studio.captureFrontmost("add-refused");
    rig.openedLink = rig.system.makeHost(std::string(trickyName)).invite().url();
    captureAndClose(studio, "add-confirm");
    // Another window is still in front once the confirmation is closed, and it has to go before
    // the add sheet opens.
    ViewStage::frontmost()->close();
    // Filled in before the sheet is asked for, so the name is there when it opens.
    rig.model().pairingTarget = "Kitchen";
    rig.model().isAddingHost = true;
    captureAndClose(studio, "add");
});

const Gallery::Scene largeText(
    "computers-large-text",
    [](Gallery::Studio& studio) {
        Household rig(studio);
        // Replaces all preferences at once. Capturing later changes only darkness and motion, so
        // the contrast holds for every picture.
        studio.stage.desktop.current = {.increasesContrast = true};
        rig.open();
        captureForms(studio, rig, 500);
    },
    1.7);

const Gallery::Scene nothingPaired("computers-none", [](Gallery::Studio& studio) {
    ConnectTabRig rig(studio.executor, studio.stage);
    rig.open({720, 380});
    studio.capture("searching", rig.window);
    rig.system.discovery.setFailure({{.text = "the Avahi service is not running"}});
    studio.capture("failed", rig.window);
});

const Gallery::Scene unreadablePaired("computers-unreadable", [](Gallery::Studio& studio) {
    ConnectTabRig rig(studio.executor, studio.stage);
    // The text breaks off inside a JSON list, so it can't be read as one. It is stored before the
    // window opens, so the list is already damaged at the start.
    rig.system.keychain.items[{"llc.hollbet.wimbra.client", "pairedHosts"}] = Base::toBytes("[{");
    rig.open({720, 380});
    studio.capture("told", rig.window);
});

const Gallery::Scene session("session", [](Gallery::Studio& studio) {
    ConnectTabRig rig(studio.executor, studio.stage);
    ScriptedHost host = rig.system.makeHost("Studio");
    ScriptedHost verbose = rig.system.makeHost(longName);
    rig.open();
    rig.advertise({host.service()});
    // Looks the session window up again on each call and resizes it, so one picture's size doesn't
    // carry over to the next.
    const auto capture = [&](const std::string& name, const ScriptedHost& shown, QSize size = {720, 420}) {
        rig.sessionWindow(shown).resize(size);
        studio.capture(name, rig.sessionWindow(shown));
    };

    // Only this scene's first host has been advertised, so the front entry is Studio; with an
    // empty list, front() would be undefined.
    rig.model().pairDiscovered(rig.model().hosts().front());
    capture("connecting", host);
    host.answer();
    host.compareCodes();
    capture("code", host);
    rig.model().session()->confirmPairCode();
    capture("code-confirmed", host);
    // Sent before the host closes, so the reason can reach the window ahead of the end of the
    // session.
    host.send(
        Messages::Notice{"The computer couldn’t save this device, so pairing didn’t finish: The keyring is locked."});
    host.close();
    capture("code-not-saved", host);

    rig.model().connect(host.record());
    rig.stream(host, 120);
    capture("streaming", host);
    host.send(Messages::ControlTakenOver{"Mara’s tablet"});
    capture("taken-over", host);

    rig.model().connect(verbose.record());
    // The small size and the long name together give the name the least room.
    capture("long-name-connecting", verbose, {480, 300});
    verbose.failDial();
    capture("long-name-failed", verbose, {480, 300});
});

} // namespace
