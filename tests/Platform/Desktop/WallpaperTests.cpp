/*
 * Checks where the desktop picture comes from on Linux: an X root window property, Plasma's
 * configuration file, or GNOME's settings. The first two tests register a watch, publish a
 * picture, run the event loop until the watch fires, and then compare what find() and load()
 * return. The last test asks WallpaperSettings directly for a path and needs neither a display nor
 * a loop.
 */
#include "Platform/Linux/Desktop/XWallpaperSource.h"
#include "Platform/Linux/Images/QtImageCodec.h"
#include "Platform/Linux/X11/XConnection.h"
#include "support/FakeDisplays.h"
#include "support/TestDisplay.h"
#include "support/TestWindow.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

using Testing::makeDisplay;
using Testing::writeText;

TEST(XWallpaperSource, ItReadsEachDisplaysPartOfThePublishedPixmapAndNeverAWindow) {
    const Testing::TestDisplay server;
    Base::EventLoop loop;
    const QtImageCodec images;
    XWallpaperSource source(loop, images, {"Openbox", "/nonexistent"}, server.name());
    int changes = 0;
    const Base::Hold watch = source.watch([&] { ++changes; });
    // The display is 40 by 30 and starts at x = 60, so its part of the 100 wide picture below is
    // columns 60 to 99, the only ones filled with 0x445566.
    const Display right = makeDisplay(2, 40, 30, 60);
    EXPECT_FALSE(source.find(right));

    const XConnection x(server.name());
    const auto publish = [&](xcb_drawable_t drawable) {
        xcb_change_property(x.get(), XCB_PROP_MODE_REPLACE, x.root(), x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1,
                            &drawable);
        x.sync();
        // Waits for a change counted after this publication, so the find() that follows cannot
        // answer from an earlier one.
        EXPECT_TRUE(loop.runUntil([&, before = changes] { return changes > before; }));
        return source.find(right).value();
    };

    Testing::TestWindow window(server.name(), 0, 0, 100, 30);
    Testing::Bitmap picture = Testing::Bitmap::filled(100, 30, 0x112233);
    picture.fill(60, 0, 40, 30, 0x445566);
    const xcb_pixmap_t pixmap = window.upload(picture);
    const Wallpaper wallpaper = publish(pixmap);
    // The pixmap's colours carry no alpha; the loaded pixels must be opaque, hence 0xFF445566.
    EXPECT_EQ(wallpaper.load(960), (Bitmap{{40, 30}, std::vector<std::uint32_t>(40 * 30, 0xFF445566)}));
    // The identity holds while nothing is published, yet changes when the same pixmap id is
    // published again, since an id alone does not tell whether the picture behind it was redrawn.
    EXPECT_EQ(source.find(right)->identity, wallpaper.identity);
    EXPECT_NE(publish(pixmap).identity, wallpaper.identity);

    // The property can name any drawable. For the root or another window find() still gives a
    // wallpaper, but loading it must yield nothing, or the contents of windows would pass for the
    // picture.
    EXPECT_EQ(publish(x.root()).load(960), std::nullopt);
    EXPECT_EQ(publish(window.id()).load(960), std::nullopt);
}

TEST(XWallpaperSource, ANewChoiceInPlasmaIsNoticedAndRead) {
    const Testing::TemporaryFolder folder;
    Base::EventLoop loop;
    const QtImageCodec images;
    const WallpaperSettings settings{"KDE", folder.path()};
    // No X server answers to this name, so the change has to be noticed through the settings file
    // alone.
    XWallpaperSource source(loop, images, settings, "no display");
    bool hasChanged = false;
    const Base::Hold watch = source.watch([&] { hasChanged = true; });
    EXPECT_FALSE(source.find(makeDisplay(1)));

    const Bitmap picture{{8, 4}, std::vector<std::uint32_t>(32, 0xFF808080)};
    writeText(folder / "Hills/contents/images/8x4.jpg", Base::asText(images.encodeJPEG(picture, 0.9).value()));
    // The applet's Image key is a decoy that must be ignored: only the wallpaper group counts. Its
    // value names a folder, in which the picture has to be found under contents/images.
    writeText(settings.store().value(), "[Containments][1][Applets][2]\nImage=/etc/passwd\n\n"
                                        "[Containments][1][Wallpaper][org.kde.image][General]\nImage=" +
                                            (folder / "Hills").string() + "\n");
    EXPECT_TRUE(loop.runUntil([&] { return hasChanged; }));
    // JPEG alters pixels, so only the size is compared.
    EXPECT_EQ(source.find(makeDisplay(1)).value().load(960).value().size, picture.size);
}

TEST(WallpaperSettings, GnomesChoiceFollowsTheAppearanceAndLooksIntoSlideShows) {
    const Testing::TemporaryFolder folder;
    ::setenv("GSETTINGS_BACKEND", "keyfile", 1);
    // Empty files will do, since only paths are compared. The space in the name shows that %20 in
    // the URI is decoded.
    writeText(folder / "day light.png", "");
    writeText(folder / "night.png", "");
    // The slide show's outer elements are left unclosed, and its file must be found all the same.
    writeText(folder / "show.xml",
              "<background><static><duration>60</duration>\n<file>" + (folder / "night.png").string() + "</file>");

    const auto pictureWith = [&](const std::string& scheme, const std::string& options) {
        const std::string url = "file://" + folder.path().string();
        writeText(folder / "glib-2.0/settings/keyfile",
                  "[org/gnome/desktop/background]\npicture-uri='" + url + "/day%20light.png'\npicture-uri-dark='" +
                      url + "/show.xml'\npicture-options='" + options +
                      "'\n[org/gnome/desktop/interface]\ncolor-scheme='" + scheme + "'\n");
        return WallpaperSettings{"ubuntu:GNOME", folder.path()}.picture();
    };
    EXPECT_EQ(pictureWith("default", "zoom"), folder / "day light.png");
    EXPECT_EQ(pictureWith("prefer-dark", "zoom"), folder / "night.png");
    EXPECT_EQ(pictureWith("default", "none"), std::nullopt);
}

} // namespace
} // namespace Platform
