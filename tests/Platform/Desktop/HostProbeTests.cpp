/*
 * Checks what is read from a Linux machine and its desktop: names and versions from files,
 * permissions from the X server's extensions, and notifications as they travel on the bus. Each
 * test builds the environment it needs, a folder, a display or a bus, and also covers the case in
 * which it is absent.
 */
#include "Platform/Linux/Desktop/DBusNotifications.h"
#include "Platform/Linux/Desktop/LinuxSystemInfo.h"
#include "Platform/Linux/Desktop/XPermissions.h"
#include "support/TestBus.h"
#include "support/TestDisplay.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

using Kind = Permissions::Kind;

TEST(LinuxSystemInfo, NamesAreUnquotedWellFormedAndOptional) {
    const Testing::TemporaryFolder root;
    EXPECT_EQ(readSystemInfo(root.path()).computerName, std::nullopt);
    EXPECT_EQ(readSystemInfo(root.path()).version, SystemInfo::Version{});

    Testing::writeText(root / "proc/sys/kernel/hostname", "desk\n");
    // Reading stops at the first part that isn't a plain number, so the 7 after "-rc3" isn't taken
    // for the patch level.
    Testing::writeText(root / "proc/sys/kernel/osrelease", "6.12-rc3.7\n");
    // The explicit length of 8 keeps the final NUL in the file. It is dropped on reading, and the
    // invalid byte \xFF becomes U+FFFD.
    Testing::writeText(root / "sys/firmware/devicetree/base/model", std::string_view("Board \xFF\0", 8));
    const SystemInfo plain = readSystemInfo(root.path());
    EXPECT_EQ(plain.computerName, "desk");
    EXPECT_EQ(plain.modelIdentifier, "Board \uFFFD");
    EXPECT_EQ(plain.version, (SystemInfo::Version{6, 12, 0}));

    // The pretty name takes precedence over the kernel's "desk", and its escaped quotes are
    // resolved.
    Testing::writeText(root / "etc/machine-info", "CHASSIS=desktop\nPRETTY_HOSTNAME=\"Ann's \\\"big\\\" desk\"\n");
    EXPECT_EQ(readSystemInfo(root.path()).computerName, "Ann's \"big\" desk");
    // Without a root the running machine itself is read.
    EXPECT_GT(readSystemInfo().version.major, 0);
}

TEST(XPermissions, EachFollowsWhatTheServerOffers) {
    for (const std::string missing : {"", "XTEST", "DAMAGE"}) {
        Testing::TestDisplay::Options options;
        if (!missing.empty()) {
            // Switches one extension off. Recording depends on DAMAGE and input on XTEST, and
            // losing one must not affect the other.
            options.arguments = {"-extension", missing};
        }
        std::optional<Testing::TestDisplay> display(options);
        XPermissions permissions(display->name());
        EXPECT_EQ(permissions.isGranted(Kind::screenRecording), missing != "DAMAGE") << missing;
        EXPECT_EQ(permissions.isGranted(Kind::inputControl), missing != "XTEST") << missing;
    }
    EXPECT_FALSE(XPermissions("no display").isGranted(Kind::screenRecording));
}

TEST(DBusNotifications, TheTitleTravelsAsTheSummaryOfAWellFormedCall) {
    const Testing::TestBus bus;
    Testing::Process monitor({{"dbus-monitor", "--session"}, bus.environment()});
    // The monitor reports this once it has begun to listen; a notification posted earlier could be
    // missed.
    monitor.waitForOutput("NameLost");

    DBusNotifications notifications(bus.address());
    notifications.post("<b>Tablet</b> paired");
    // The title is sent with its tags unchanged. The match ends where the hints open, so their
    // content isn't fixed here.
    monitor.waitForOutput("interface=org.freedesktop.Notifications; member=Notify\n"
                          "   string \"Cavuno\"\n   uint32 0\n   string \"llc.hollbet.wimbra.host\"\n"
                          "   string \"<b>Tablet</b> paired\"\n   string \"\"\n   array [\n   ]\n   array [\n");
    // The last argument, -1, leaves the display time to the notification server.
    monitor.waitForOutput("   ]\n   int32 -1\n");

    // With no bus to reach, the notification is given up without an exception.
    EXPECT_NO_THROW(DBusNotifications("unix:path=/dev/null").post("unheard"));
}

} // namespace
} // namespace Platform
