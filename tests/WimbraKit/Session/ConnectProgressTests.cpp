/*
 * Drives the connection state machine with made-up events and times, so no test waits. Events move
 * it from reaching the host through securing and, where included, approval to video; ticks compare
 * the time with the running step's deadline. It ends in success or in a failure that remembers its
 * step, and later input leaves it unchanged. The remaining tests turn failures into causes, tips,
 * actions and a diagnostic text.
 */
#include "WimbraKit/Session/ConnectProgress.h"

#include <gtest/gtest.h>

namespace WimbraKit {
namespace {

using namespace ConnectEvents;
using namespace ConnectFailures;
using enum ConnectStep;
using enum Transport;

// Not zero, so a deadline mistakenly counted from the clock's origin would not match.
const Base::Instant start(1000s);

/// The events arrive a second apart, the first of them a second after the start.
ConnectProgress after(bool includesApproval, const std::vector<ConnectEvent>& events) {
    // Offers version 18 and begins on the quon route; a RouteChosen event can change the route
    // later.
    ConnectProgress progress(includesApproval, 18, quon, start);
    Base::Instant now = start;
    for (const ConnectEvent& event : events) {
        progress.handle(event, now += 1s);
    }
    return progress;
}

TEST(ConnectProgress, EachStepRunsOutExactlyAtItsDeadline) {
    const ChannelOpened opened;
    const HelloReceived hello{13};
    // A sum gives the second at which the running limit began, then its length. Choosing lan at
    // second 1 still gives 6s, as reaching is counted from the start. Events that don't fit the
    // step are ignored: a greeting before the channel opens changes nothing, and a second greeting
    // at second 3 does not extend 2s + 10s. A pairing code shown at second 2 allows 70s, but one
    // that comes after the greeting leaves the limit at 10s.
    const struct {
        bool includesApproval;
        std::vector<ConnectEvent> events;
        ConnectStep step;
        std::chrono::seconds deadline;
    } cases[] = {
        {false, {}, reach, 10s},
        {false, {RouteChosen{lan}}, reach, 6s},
        {false, {hello, DisplayListReceived{}, FirstFrameShown{}}, reach, 10s},
        {false, {opened, RouteChosen{lan}, DisplayListReceived{}, PairCodeShown{}}, secure, 1s + 4s},
        {false, {opened, hello, hello}, secure, 2s + 10s},
        {false, {opened, hello, DisplayListReceived{}}, video, 3s + 5s},
        {true, {opened, hello, PairCodeShown{}}, approve, 2s + 10s},
        {true, {opened, PairCodeShown{}, hello}, approve, 2s + 70s},
        {true, {opened, PairCodeShown{}, DisplayListReceived{}}, video, 3s + 5s},
    };
    for (const auto& [includesApproval, events, step, deadline] : cases) {
        SCOPED_TRACE(deadline.count());
        ConnectProgress progress = after(includesApproval, events);
        // One nanosecond early the step must still be running; the deadline itself already counts
        // as too late.
        progress.handle(Tick{}, start + deadline - 1ns);
        EXPECT_EQ(progress.deadline(), start + deadline);
        progress.handle(Tick{}, start + deadline);
        EXPECT_EQ(progress.phase(), ConnectProgress::Phase(ConnectProgress::Failed{Timeout{step}, step}));
    }
}

TEST(ConnectProgress, AVersionOutsideTheOfferFails) {
    // Both versions lie just outside the accepted range of 13 to 18. The failure belongs to the
    // secure step, where the greeting is judged.
    for (const std::uint16_t version : {12, 19}) {
        EXPECT_EQ(after(false, {ChannelOpened{}, HelloReceived{version}}).phase(),
                  ConnectProgress::Phase(ConnectProgress::Failed{VersionMismatch{version}, secure}));
    }
}

TEST(ConnectProgress, AnEndIsFinal) {
    const auto done = after(false, {ChannelOpened{}, HelloReceived{18}, DisplayListReceived{}, FirstFrameShown{}});
    EXPECT_FALSE(done.step());
    // The fourth event came at second 4, and the time stops there however late it is asked for.
    EXPECT_EQ(done.elapsed(start + 1h), 4s);

    const auto failed = after(true, {ChannelOpened{}, PairCodeShown{}, Error{Closed{}}});
    EXPECT_EQ(failed.step(), approve);
    // A closed connection has no reason to show beside the step, unlike a timeout.
    EXPECT_FALSE(failed.stepReason());

    for (const ConnectProgress& ended : {done, failed}) {
        ConnectProgress later = ended;
        later.handle(Tick{}, start + 1h);
        later.handle(Error{Refused{}}, start + 1h);
        // Compares the whole state, so a late tick or second error may not even replace the first
        // failure.
        EXPECT_EQ(later, ended);
        EXPECT_FALSE(ended.deadline());
        EXPECT_FALSE(ended.help(std::nullopt));
    }
}

TEST(ConnectProgress, ATimeoutNamesTheTimeThatTheStepHad) {
    ConnectProgress progress = after(true, {ChannelOpened{}, PairCodeShown{}});
    progress.handle(Tick{}, start + 1h);
    // Names the limit of 70 s that the step was given, not the hour that passed before the tick.
    EXPECT_EQ(progress.stepReason(), "Timed out (70 s)");
}

TEST(ConnectFailure, ReadsByRouteAndByKindOfPairing) {
    using enum ConnectAction;
    // One failure can read differently by kind of pairing: an approval timeout by code says the
    // host didn't allow it and offers a retry, otherwise it asks for another scan. A refusal that
    // brings its own text shows that text as the cause.
    const struct {
        ConnectFailure failure;
        Transport route;
        bool byCode;
        std::string causeStart;
        std::string firstTip;
        std::vector<ConnectAction> actions;
    } cases[] = {
        {Unreachable{"x"}, lan, true, "The computer isn’t responding", "moon", {retry, tryInternet}},
        {Timeout{reach}, quon, false, "Can’t find", "power", {retry, diagnostics}},
        {Timeout{secure}, lan, false, "The computer answered but", "arrow.down.app", {retry, diagnostics}},
        {Timeout{approve}, lan, true, "“PC” didn’t allow", "macwindow", {retry}},
        {Timeout{approve}, lan, false, "The computer didn’t finish", "qrcode.viewfinder", {scanAgain}},
        {Timeout{video}, lan, false, "The computer isn’t sending", "menubar.rectangle", {retry, diagnostics}},
        {Untrusted{}, lan, false, "This computer’s key", "arrow.triangle.2.circlepath", {}},
        {VersionMismatch{}, lan, false, "“PC” uses a different", "arrow.down.app", {}},
        {TakenOver{"Tab"}, lan, false, "Another device (Tab)", "hand.raised", {retakeControl}},
        {Lost{}, lan, false, "The connection to", "moon", {retry, diagnostics}},
        {Refused{}, lan, true, "“PC” didn’t allow", "macwindow", {retry}},
        {Refused{}, lan, false, "The computer refused", "arrow.triangle.2.circlepath", {}},
        {Refused{"Disk full."}, lan, true, "Disk full.", "arrow.clockwise", {retry}},
        {BadCode{}, lan, false, "The QR code", "qrcode.viewfinder", {scanAgain}},
        {Closed{}, lan, false, "“PC” closed", "person.2", {retry}},
    };
    // Taken by value, because the way back to the hosts is appended to each row's actions; it
    // closes every list.
    for (auto [failure, route, byCode, causeStart, firstTip, actions] : cases) {
        SCOPED_TRACE(failure.description());
        actions.push_back(backToHosts);
        EXPECT_TRUE(failure.cause("PC", route, byCode, std::nullopt).starts_with(causeStart));
        EXPECT_EQ(failure.tips(route, byCode, std::nullopt).front().symbol, firstTip);
        EXPECT_EQ(failure.actions(route, true, byCode), actions);
    }
    // With both flags false, the offer to try the internet is gone, though the failure and the
    // route are those of the first row.
    EXPECT_EQ(ConnectFailure(Unreachable{}).actions(lan, false, false), (std::vector{retry, backToHosts}));
    EXPECT_TRUE(ConnectFailure(Timeout{video}).cause("PC", lan, false, PlatformName::mac).starts_with("The Mac"));
}

TEST(ConnectDiagnostics, LeaveOutKeysAndKeepToFourLines) {
    const std::string harmless(23, 'h');
    // Runs of 24 or more key-like characters are replaced, and 23 are kept. The last run is the
    // six characters x+/=_- and 18 zeros, exactly 24, so those signs must count as part of a key;
    // the full stop ends it. The line break is escaped to keep the text at four lines. 61.9
    // seconds show as 00:01:01, cut and not rounded.
    const ConnectFailure failure =
        Unreachable{std::string(64, 'a') + " " + harmless + " x+/=_-" + std::string(18, '0') + ".\n"};
    EXPECT_EQ(ConnectDiagnostics::text(lan, reach, failure, Base::dateFromSecondsSince2001(61.9)),
              "Route: Local network\nStep: Finding the computer\nError: unreachable(\"[…] " + harmless +
                  " […].\\n\")\nTime: 2001-01-01T00:01:01Z");
}

} // namespace
} // namespace WimbraKit
