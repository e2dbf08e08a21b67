#include "Cavuno/Updates/Updater.h"
#include "Platform/Linux/Web/QtHTTPClient.h"
#include "QtLoop.h"
#include "ReleaseServer.h"
#include "support/CapturedLog.h"
#include "support/FakeShell.h"
#include "support/FakeUserDefaults.h"

#include <gtest/gtest.h>

namespace Cavuno {
namespace {

using namespace Testing;
namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

/// Real requests, during which the manual clock stands still.
struct InstantHTTP final : Platform::HTTPClient {
    Base::Task<Base::Bytes> get(Request request) override {
        ++requestCount;
        co_await Base::sleepFor(delay);
        co_return awaitWithQt(real.get(std::move(request)));
    }

    Platform::QtHTTPClient real;
    Base::Duration delay{};
    int requestCount = 0;
};

struct FakePanel final : UpdatePanel {
    void show(const UpdatePanelNotice& notice, const UpdatePanelActions& given) override {
        shown = notice;
        actions = given;
    }
    void hide(bool) override { shown.reset(); }
    [[nodiscard]] std::optional<UpdatePanelNotice> notice() const override { return shown; }

    std::optional<UpdatePanelNotice> shown;
    UpdatePanelActions actions;
};

class Updates : public testing::Test {
protected:
    Updates() {
        writeText(application.executable, "program 1.0");
        fs::permissions(application.executable, fs::perms(0750));
        server.publish("2.0", "20");
    }

    void launch() {
        updater.reset();
        updater.emplace(UpdateServices{executor, executor, application, server.configuration, defaults, http, shell,
                                       [this] { ++relaunchCount; }},
                        panel, [this] { return isOnboarding; });
    }

    /// Up to the first scheduled check of a launch that is not the first.
    void launchAgain() {
        launch();
        launch();
        executor.advance(5s);
    }

    void press(const std::function<void()>& action) {
        ASSERT_TRUE(panel.shown);
        action();
        executor.runUntilIdle();
    }

    void check() {
        updater->installUpdate();
        executor.runUntilIdle();
    }

    void choose(UpdateChoice choice) {
        updater->updateUI().choose(choice);
        executor.runUntilIdle();
    }

    template <typename Page>
    const Page* page() {
        const std::optional<UpdateUI::Page>& shown = *updater->updateUI().page;
        return shown ? std::get_if<Page>(&*shown) : nullptr;
    }

    void editFeed(const std::string& part, const std::string& replacement) {
        std::string feed = readText(server.feedFile());
        writeText(server.feedFile(), feed.replace(feed.find(part), part.size(), replacement));
    }

    std::string title() const { return panel.shown ? panel.shown->title() : "none"; }
    const UpdatePanelNotice::Update& update() const {
        return std::get<UpdatePanelNotice::Update>(panel.shown.value().content);
    }

    /// That the panel stays away for all of `span`, and then comes within `lateness`.
    void expectPanelAfter(Base::Duration span, Base::Duration lateness) {
        executor.advance(span - 1ms);
        EXPECT_EQ(title(), "none");
        executor.advance(lateness + 1ms);
        EXPECT_NE(title(), "none");
    }

    ManualExecutor executor;
    CapturedLog log;
    ReleaseServer server;
    TemporaryFolder installation;
    Platform::Application application{"1.0", "10", installation / "cavuno"};
    FakeUserDefaults defaults;
    InstantHTTP http;
    FakeShell shell;
    FakePanel panel;
    bool isOnboarding = false;
    int relaunchCount = 0;
    std::optional<Updater> updater;
};

TEST_F(Updates, AreInstalledAndThenExplainedOnce) {
    server.publish("1.5", "15");
    launchAgain();
    EXPECT_EQ(update(), (UpdatePanelNotice::Update{"2.0", "1.0", false, true, "News\n• Faster\n• Sharper"}));
    EXPECT_FALSE(*updater->updateUI().page);

    press(panel.actions.install);
    EXPECT_EQ(title(), "none");
    ASSERT_TRUE(page<UpdateUI::Found>());
    EXPECT_EQ(readText(application.executable), "program 1.0");
    choose(UpdateChoice::install);
    EXPECT_EQ(readText(application.executable), "program 2.0");
    EXPECT_EQ(fs::status(application.executable).permissions(), fs::perms(0750));
    EXPECT_EQ(relaunchCount, 1);

    application.version = "2.0";
    application.build = "20";
    launch();
    expectPanelAfter(3s, 0s);
    EXPECT_EQ(panel.shown, (UpdatePanelNotice{UpdatePanelNotice::WhatsNew{"2.0", {"Faster", "Sharper"}}}));
    press(panel.actions.close);
    executor.advance(2h);
    EXPECT_EQ(title(), "none");

    launch();
    executor.advance(48h);
    EXPECT_EQ(title(), "none");
}

TEST_F(Updates, ThatCannotBeTrustedLeaveTheProgramAloneAndSayWhy) {
    const std::string notSigned = "The update does not carry the publisher’s signature";
    const std::string damaged = "The download is damaged or has been altered";
    const std::string invalid = "The update feed is not valid";
    const Base::Path file = server.releaseFile("2.0");
    const auto signWithAnotherKey = [&] {
        server.changeKey();
        server.publish("2.0", "20");
    };
    const auto nestDeeply = [&] { editFeed("\"2.0\"", std::string(400'000, '[') + std::string(400'000, ']')); };
    const std::pair<std::function<void()>, std::string> attacks[] = {
        {[&] { writeText(file, "program 6.6"); }, damaged},
        {[&] { writeText(file, "program"); }, damaged},
        {[&] { writeText(file, "program 2.0 and more"); }, "The download is larger than the signed release"},
        {[&] { fs::remove(file); }, "The server answered with status 404"},
        {[&] { editFeed("\"url\": \"http", "\"url\": \"file"); }, "The address is not a web address"},
        // An old release, passed off as a new one.
        {[&] { editFeed("\"2.0\"", "\"3.0\""); }, notSigned},
        {[&] { editFeed("\"20\"", "\"30\""); }, notSigned},
        {[&] { editFeed("false", "true"); }, notSigned},
        {[&] { editFeed("\"size\": 11", "\"size\": 12"); }, notSigned},
        {[&] { editFeed("\"sha256\"", "\"sha256\": \"" + std::string(64, '0') + "\", \"former\""); }, notSigned},
        {[&] { editFeed("\"signature\"", "\"signature\": \"\", \"former\""); }, notSigned},
        {signWithAnotherKey, notSigned},
        {[&] { editFeed("\"size\": 11", "\"size\": -11"); }, invalid},
        {[&] { editFeed("\"releases\"", "\"releases\": 7, \"former\""); }, invalid},
        {[&] { editFeed("]", ""); }, invalid},
        {nestDeeply, invalid},
        {[&] { editFeed("]", "]" + std::string(UpdateFeed::maxLength, ' ')); }, "The update feed is too large"},
        {[&] { server.stop(); }, "Connection refused"},
    };

    const std::string feed = readText(server.feedFile());
    launch();
    for (const auto& [attack, reason] : attacks) {
        SCOPED_TRACE(reason);
        writeText(server.feedFile(), feed);
        writeText(file, "program 2.0");
        attack();
        check();
        choose(UpdateChoice::install);

        ASSERT_TRUE(page<UpdateUI::Failed>());
        EXPECT_EQ(page<UpdateUI::Failed>()->reason, reason);
        EXPECT_EQ(readText(application.executable), "program 1.0");
        EXPECT_EQ(std::distance(fs::directory_iterator(installation.path()), {}), 1);
        updater->updateUI().close();
        EXPECT_FALSE(*updater->updateUI().page);
    }
    EXPECT_EQ(relaunchCount, 0);
}

TEST_F(Updates, AreOnlyEverToSomethingNewer) {
    const std::tuple<const char*, const char*, bool> running[] = {
        {"2.0", "20", false}, {"2.0.0", "21", false}, {"2.1", "1", false}, {"2.0-beta", "19", true}};
    for (const auto& [version, build, isOffered] : running) {
        application.version = version;
        application.build = build;
        launch();
        check();
        EXPECT_EQ(page<UpdateUI::Found>() != nullptr, isOffered) << version;
        EXPECT_EQ(page<UpdateUI::UpToDate>() != nullptr, !isOffered) << version;
    }
}

TEST_F(Updates, OfAReadOnlyCopyAreLeftToThePackageManager) {
    fs::permissions(application.executable, fs::perms(0555));
    launch();
    check();
    ASSERT_TRUE(page<UpdateUI::Found>());
    EXPECT_FALSE(page<UpdateUI::Found>()->canInstall);
    choose(UpdateChoice::install);
    EXPECT_TRUE(page<UpdateUI::Failed>());
    EXPECT_EQ(readText(application.executable), "program 1.0");
}

TEST_F(Updates, StopWhenTheDownloadIsCancelled) {
    launch();
    check();
    http.delay = 10s;
    choose(UpdateChoice::install);
    check();
    ASSERT_TRUE(page<UpdateUI::Downloading>()) << "asking again only brings the window forward";

    updater->updateUI().close();
    executor.advance(1min);
    EXPECT_FALSE(*updater->updateUI().page);
    EXPECT_EQ(readText(application.executable), "program 1.0");
}

TEST_F(Updates, AreAbsentWithoutAUsableKeyAndFeed) {
    const Platform::ApplicationConfiguration usable = server.configuration;
    const std::pair<const char*, const char*> flaws[] = {
        {"UpdatePublicKey", ""}, {"UpdatePublicKey", "c2hvcnQ="}, {"UpdateFeedURL", "file:///feed.json"}};
    for (const auto& [key, value] : flaws) {
        server.configuration = usable;
        server.configuration.texts[key] = value;
        launch();
        check();
        executor.advance(48h);
        EXPECT_FALSE(updater->canCheckForUpdates());
        EXPECT_EQ(log.contains("failed to start"), *value != '\0');
    }
    EXPECT_EQ(http.requestCount, 0);
}

TEST_F(Updates, WaitForTheSecondLaunch) {
    launch();
    executor.advance(3h);
    EXPECT_EQ(http.requestCount, 1);
    EXPECT_EQ(title(), "none");
    launch();
    expectPanelAfter(5s, 0s);
}

TEST_F(Updates, WaitForOnboardingToEnd) {
    isOnboarding = true;
    launchAgain();
    isOnboarding = false;
    updater->windowWillClose("main");
    executor.advance(1s);
    updater->windowWillClose("pair");
    expectPanelAfter(500ms, 0s);
}

TEST_F(Updates, AreLookedForDailyAndAnHourAfterAFailureInSilence) {
    const std::string feed = readText(server.feedFile());
    writeText(server.feedFile(), R"({"releases": []})");
    launchAgain();
    launch();
    fs::remove(server.feedFile());
    executor.advance(24h - 1s);
    EXPECT_EQ(http.requestCount, 1);
    executor.advance(1s);
    EXPECT_EQ(http.requestCount, 2);
    EXPECT_FALSE(*updater->updateUI().page);

    writeText(server.feedFile(), feed);
    expectPanelAfter(1h, 0s);
}

TEST_F(Updates, ComeBackADayAfterThePanelIsClosed) {
    launchAgain();
    executor.advance(90min);
    press(panel.actions.close);
    expectPanelAfter(24h, 1h);
}

TEST_F(Updates, ComeBackADayAfterRemindMeTomorrow) {
    launchAgain();
    for (const Base::Duration hesitation : {Base::Duration(10min), Base::Duration(30h)}) {
        executor.advance(hesitation);
        press(panel.actions.remindTomorrow);
        expectPanelAfter(24h, 1s);
    }
}

TEST_F(Updates, SkipTheVersionShownAndNoOther) {
    launchAgain();
    server.publish("2.1", "21");
    executor.advance(72h);
    EXPECT_EQ(http.requestCount, 1);
    EXPECT_EQ(update().version, "2.0");

    press(panel.actions.skip);
    executor.advance(1h);
    EXPECT_EQ(update().version, "2.1");
    press(panel.actions.skip);
    EXPECT_FALSE(UpdateReminders::Prefs(defaults).skippedVersion) << "the engine remembers it";

    launch();
    executor.advance(72h);
    EXPECT_EQ(title(), "none");
    check();
    EXPECT_TRUE(page<UpdateUI::Found>());
}

TEST_F(Updates, WaitAnHourAfterTheWhatsNewNoteUnlessCritical) {
    launch();
    for (const bool isCritical : {false, true}) {
        UpdateReminders::markWhatsNewSeen("0.9", defaults);
        UpdateReminders::storePendingNotes("1.0", "Notes", defaults);
        server.publish("1.5", "15", isCritical ? Lines{"--critical"} : Lines());
        launch();
        executor.advance(1h + 2s);
        EXPECT_EQ(title(), isCritical ? "Version 2.0 is available" : "What's new in version 1.0");
        executor.advance(1h);
        EXPECT_EQ(update().critical, isCritical);
    }
}

TEST_F(Updates, ThatAreCriticalCannotBeSkippedOrPutOff) {
    launchAgain();
    press(panel.actions.skip);
    UpdateReminders::storeRemindAfter(executor.date() + 100h, defaults);
    server.publish("2.0", "20", {"--critical"});
    executor.advance(24h);
    EXPECT_FALSE(update().canSkip);

    press(panel.actions.skip);
    executor.advance(24h);
    EXPECT_EQ(title(), "Version 2.0 is available");
}

TEST_F(Updates, OpenOnlyWebLinks) {
    server.publish("2.0", "20", {"--notes-url", "https://example.com/notes"});
    editFeed("\"url\"", R"("fullReleaseNotesURL": "file:///usr/bin/xterm", "url")");
    launchAgain();
    press(panel.actions.openReleaseNotes);
    EXPECT_EQ(shell.openedURLs, Lines{"https://example.com/notes"});
    EXPECT_TRUE(panel.shown);
}

} // namespace
} // namespace Cavuno
