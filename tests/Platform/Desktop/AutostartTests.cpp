/*
 * Checks that a login item written as an autostart entry can really be launched, by starting it
 * with gio and waiting for a trace of the program.
 */
#include "Platform/Linux/Desktop/AutostartLoginItem.h"
#include "support/Await.h"
#include "support/Process.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Platform {
namespace {

TEST(AutostartLoginItem, TheDesktopCanStartAProgramWithAnAwkwardPathAndSwitchItOff) {
    const Testing::TemporaryFolder home;
    // Quotes, a dollar sign, backquotes, a backslash and spaces all need escaping in the entry;
    // $HOME is literally part of this folder's name.
    const Base::Path program = home / R"(my "apps" $HOME `x` \ /cavuno)";
    Base::writeFileAtomically(program, Base::asBytes("#!/bin/sh\necho $# > \"$HOME/started\"\n"), 0700);
    const Base::Path entry = home / ".config/autostart/llc.hollbet.wimbra.host.desktop";

    AutostartLoginItem item(home.folders(), program);
    EXPECT_EQ(item.status(), LoginItem::Status::disabled);
    item.enable();
    EXPECT_EQ(item.status(), LoginItem::Status::enabled);
    Testing::Process launcher({{"gio", "launch", entry}, {{"HOME", home.path()}}});
    EXPECT_EQ(launcher.wait(), 0) << launcher.errors();
    // The launcher may exit before the program has run. The "0" shows that the path wasn't split
    // into arguments.
    EXPECT_TRUE(Testing::eventually([&] { return Testing::readText(home / "started") == "0\n"; }));

    // Hidden=true switches an entry off although its file exists; disable() still removes the
    // file.
    Testing::writeText(entry, Testing::readText(entry) + "Hidden=true\n");
    EXPECT_EQ(item.status(), LoginItem::Status::disabled);
    item.disable();
    EXPECT_FALSE(std::filesystem::exists(entry));
}

} // namespace
} // namespace Platform
