/*
 * Checks how an application bundle under its old name is moved to its new one, started again from
 * there, and put back when that fails. The first test covers only the choice of the destination.
 * The others run the whole relocation through `Scenario`, which replaces moving, launching and
 * pausing with scripted steps and records them in a trace.
 */
#include "Cavuno/App/Relocation.h"
#include "WimbraKit/Support/AppRelocation.h"
#include "support/FakeShell.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using LoginStatus = Platform::LoginItem::Status;

TEST(AppRelocation, MovesOnlyTheOldNameDirectlyInAnApplicationsFolder) {
    const Testing::TemporaryFolder folder;
    std::filesystem::create_directory(folder / "home");
    // The home folder is passed as this link while the bundle is given by its real path, so the
    // two match only if links are resolved.
    std::filesystem::create_directory_symlink(folder / "home", folder / "link");
    const auto target = [&](const Base::Path& bundle, bool isTaken = false) {
        return WimbraKit::AppRelocation::action(bundle, folder / "link", [=](auto&) { return isTaken; }).moveTo;
    };
    // The path is normalised before it is judged: `x/..` and the trailing slash drop out.
    EXPECT_EQ(target("/Applications/x/../Glissark Host.app/"), "/Applications/Cavuno.app");
    EXPECT_EQ(target(folder / "home/Applications/Glissark Host.app"), folder / "home/Applications/Cavuno.app");
    // An existing destination is never replaced.
    EXPECT_EQ(target("/Applications/Glissark Host.app", true), std::nullopt);
    for (const auto bundle :
         {"/Applications/x/Glissark Host.app", "/Applications/glissark host.app", "/usr/bin/cavuno"}) {
        EXPECT_EQ(target(bundle), std::nullopt) << bundle;
    }
}

/// Each move or launch takes the next of `outcomes`: '+' succeeds and '-' fails.
struct Scenario {
    std::string outcomes;
    std::string trace = {};
    Testing::FakeLoginItem loginItem = {};

    // The name is recorded before the outcome is drawn, so refused steps show up in the trace too.
    // A step beyond the end of the script throws as well, from `at(0)`.
    void step(const std::string& name) {
        trace += name + ";";
        const bool fails = outcomes.at(0) == '-';
        outcomes.erase(0, 1);
        if (fails) {
            throw std::runtime_error("refused");
        }
    }

    // An empty result means that this process carries on as the application; a number is the
    // status it should exit with. A move to `Cavuno` is traced as `move` and one to another name
    // as `back`.
    std::optional<int> run(const std::vector<std::string>& arguments = {}) {
        const Relocation relocation{
            .bundle = "/Applications/Glissark Host.app",
            .home = "/nonexistent",
            .loginItem = loginItem,
            .exists = [](auto&) { return false; },
            .move = [this](auto&, auto& to) { step(to.stem() == "Cavuno" ? "move" : "back"); },
            .launch = [this](auto&, auto& passed) { step(passed.empty() ? "launch" : "launch " + passed[0]); },
            .pause = [this](auto) { trace += "pause;"; },
        };
        return relocation.relocateIfNeeded(arguments);
    }
};

TEST(Relocation, EveryFailureLeavesOneCopyRunningIfAnyCan) {
    // In `+-+`, the move works, the launch is refused and the bundle goes back, so this copy keeps
    // running. In `+---`, going back and the second launch fail too, and only then is the status
    // 1.
    const struct {
        const char* outcomes;
        const char* trace;
        std::optional<int> exitStatus;
    } cases[] = {
        {"-", "move;", {}},
        {"++", "move;launch;", 0},
        {"+-+", "move;launch;back;", {}},
        {"+--+", "move;launch;back;launch;", 0},
        {"+---", "move;launch;back;launch;", 1},
    };
    for (const auto& [outcomes, trace, exitStatus] : cases) {
        Scenario scenario{outcomes};
        EXPECT_EQ(scenario.run(), exitStatus) << outcomes;
        EXPECT_EQ(scenario.trace, trace);
    }
}

TEST(Relocation, TheLoginItemFollowsTheMove) {
    Scenario moving{"++"};
    // The item is enabled before the move, so the new copy must be told to register itself again.
    moving.loginItem.current = LoginStatus::enabled;
    moving.run();
    EXPECT_EQ(moving.trace, "move;launch --reregister-login-item;");

    // The script is empty because this run is the relaunched copy, which should neither move nor
    // launch anything. One failure makes the first registration fail, so a single pause and a
    // second try are expected.
    Scenario relaunched{""};
    relaunched.loginItem.failures = 1;
    EXPECT_EQ(relaunched.run({"--reregister-login-item"}), std::nullopt);
    EXPECT_EQ(relaunched.trace, "pause;");
    EXPECT_EQ(relaunched.loginItem.status(), LoginStatus::enabled);
}

} // namespace
} // namespace Cavuno
