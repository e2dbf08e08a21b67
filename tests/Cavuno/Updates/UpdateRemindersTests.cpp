#include "Cavuno/Updates/ScheduledReplySlot.h"
#include "Cavuno/Updates/UpdatePanel.h"
#include "Cavuno/Updates/UpdateReminders.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

namespace Cavuno::UpdateReminders {
namespace {

using Lines = std::vector<std::string>;

const Base::Date now = Base::dateFromSecondsSince2001(8e8);

TEST(UpdateReminders, ComparesVersionsByNumber) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"v1.2.0", "1.2", 0},
        {"1.2.10", "1.2.9", 1},
        {"1.2a", "1.2.1", -1},
        {"", "0", 0},
        {"2.0-beta+7", "2", 0},
        {"V1.5", "0.5", 0},
        {"\t1..2 ", "1.0.2", 0},
        {"-3.1", "3.1", 0},
        {"1.99999999999999999999", "1.0", 0},
    };
    for (const auto& [a, b, order] : cases) {
        EXPECT_EQ(compareVersions(a, b), order) << a << " " << b;
        EXPECT_EQ(compareVersions(b, a), -order) << a << " " << b;
    }
}

TEST(UpdateReminders, TheFirstRuleThatAppliesDecides) {
    Context context{.now = now,
                    .isFirstLaunch = true,
                    .onboardingActive = true,
                    .lastShownAt = now - 1h + 1s,
                    .dismissedAt = now - 24h + 1s};
    context.prefs.skippedVersion = "v1.4.0";
    context.prefs.remindAfter = now + 1s;
    using enum HoldReason;
    const auto expect = [&](Decision ordinary, Decision critical, Decision whatsNew) {
        EXPECT_EQ(decide(Update{"1.4", false}, context), ordinary);
        EXPECT_EQ(decide(Update{"1.4", true}, context), critical);
        EXPECT_EQ(decide(WhatsNew{"1.4"}, context), whatsNew);
    };

    expect(firstLaunch, firstLaunch, firstLaunch);
    context.isFirstLaunch = false;
    expect(onboardingOpen, onboardingOpen, onboardingOpen);
    context.onboardingActive = false;
    expect(dismissedRecently, dismissedRecently, shownRecently);
    context.dismissedAt = now - 24h;
    expect(shownRecently, Show{false}, shownRecently);
    context.lastShownAt = now - 1h;
    expect(skippedVersion, Show{false}, Show{false});
    context.prefs.skippedVersion = "1.3";
    expect(remindLater, Show{false}, Show{false});
    context.prefs.remindAfter = now;
    expect(Show{true}, Show{false}, Show{false});
}

TEST(UpdateReminders, ALaunchKeepsOnlyWhatIsStillAhead) {
    struct Case {
        std::string stored;
        bool isNoteDue;
        bool keepsNotes;
        bool keepsSkip;
    };
    for (const Case& launch : {Case{"2.1", true, true, false}, Case{"2.2", false, true, true},
                               Case{"2.1.0", false, false, false}, Case{"2.0", false, false, false}}) {
        SCOPED_TRACE(launch.stored);
        Testing::FakeUserDefaults defaults;
        markWhatsNewSeen("2.0", defaults);
        storePendingNotes(launch.stored, "Notes", defaults);
        storeSkippedVersion(launch.stored, defaults);

        const LaunchState state("2.1", true, now, defaults);
        EXPECT_FALSE(state.isFirstLaunch);
        EXPECT_EQ(state.whatsNewPending, launch.isNoteDue);
        EXPECT_EQ(state.prefs.lastSeenWhatsNew, launch.isNoteDue ? "2.0" : "2.1");
        EXPECT_EQ(state.prefs.pendingNotes.has_value(), launch.keepsNotes);
        EXPECT_EQ(state.prefs.skippedVersion.has_value(), launch.keepsSkip);
    }
}

TEST(UpdateReminders, AFreshInstallationHasNoWhatsNewNote) {
    Testing::FakeUserDefaults defaults;
    defaults.set("cavuno.updateReminders.firstLaunchAt", std::string("not a date"));
    storePendingNotes("2.1", "Notes", defaults);

    const LaunchState first("2.1", false, now, defaults);
    EXPECT_TRUE(first.isFirstLaunch);
    EXPECT_FALSE(first.whatsNewPending);

    const LaunchState second("2.1", false, now + 1h, defaults);
    EXPECT_FALSE(second.isFirstLaunch);
    EXPECT_EQ(second.prefs.firstLaunchAt, now);
}

TEST(UpdateReminders, TurnsNotesIntoPlainLines) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<ul><LI class=a>Faster <b>start</b></li><li>Fix &amp; polish<li> </ul>", "• Faster start\n• Fix & polish"},
        {"<h2>New</H2>one<br>two<BR />three<break>!", "New\none\ntwo\nthree!"},
        {"<p>&amp;lt; &lt;b&gt;&nbsp;</p>1 <> 2 < 3", "&lt; <b>\n1 <> 2 < 3"},
        {"Fix &amp; polish\r\n\r\n\tmore\u2028last", "Fix &amp; polish\nmore\nlast"},
        {"<p> </p>", std::nullopt},
    };
    for (const auto& [html, plain] : cases) {
        EXPECT_EQ(plainNotes(html), plain) << html;
    }
    EXPECT_EQ(summaryLine("\n  - First\nSecond"), "First");
    EXPECT_EQ(summaryLine("-first"), "-first");
    EXPECT_EQ(summaryLine(" \n"), std::nullopt);
    EXPECT_EQ(whatsNewItems("Heading\n• One\n*\tTwo"), (Lines{"One", "Two"}));
    EXPECT_EQ(whatsNewItems("One\nTwo"), (Lines{"One", "Two"}));
}

TEST(UpdateReminders, KnowsTheOnboardingWindows) {
    EXPECT_TRUE(isOnboardingWindow("pair-request"));
    EXPECT_TRUE(isOnboardingWindow("permissions"));
    EXPECT_FALSE(isOnboardingWindow("pairing"));
    EXPECT_FALSE(isOnboardingWindow(""));
}

TEST(ScheduledReplySlot, AnswersOnceAndNeverForTheUsersOwnCheck) {
    ScheduledReplySlot<int> slot;
    std::vector<int> answers;
    const auto record = [&](int choice) { answers.push_back(choice); };

    const auto answeredBySlot = slot.wrap(false, record);
    EXPECT_TRUE(slot.answer(1));
    answeredBySlot(-1);

    slot.wrap(false, record)(2);
    EXPECT_FALSE(slot.answer(-2));

    std::ignore = slot.wrap(false, record);
    const auto usersOwn = slot.wrap(true, record);
    EXPECT_FALSE(slot.answer(-3));
    usersOwn(3);

    EXPECT_EQ(answers, (std::vector{1, 2, 3}));
}

} // namespace
} // namespace Cavuno::UpdateReminders
