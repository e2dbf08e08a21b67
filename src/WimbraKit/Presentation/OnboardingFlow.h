#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace WimbraKit {

/// Something that happened during onboarding. Events are only counted locally, never sent anywhere.
struct OnboardingEvent {
    enum class Name { onboardingViewed, onboardingSkipped, demoStarted, pairingStarted, pairingCompleted };
    using Properties = std::map<std::string, std::string>;

    Name name;
    Properties properties;

    /// The name, and the step if there is one: "onboarding_viewed.connected".
    [[nodiscard]] std::string counterKey() const;

    bool operator==(const OnboardingEvent&) const = default;
};

/// The steps of a first run and the position in them. The phone and tablet apps share it, and use more of it.
class OnboardingFlow {
public:
    enum class Role { client, host };
    enum class Platform { ios, ipados, macos };
    enum class Step { intro, welcomePair, pair, connected };
    enum class Ending { macHost, standard };
    enum class ConnectedButton { continue_, getStarted, done };

    OnboardingFlow(Role role, Platform platform);

    [[nodiscard]] Role role() const { return role_; }
    [[nodiscard]] Platform platform() const { return platform_; }
    [[nodiscard]] Ending ending() const;
    [[nodiscard]] const std::vector<Step>& steps() const { return steps_; }
    [[nodiscard]] Step step() const { return steps_[index_]; }
    [[nodiscard]] std::size_t stepNumber() const { return index_ + 1; }
    [[nodiscard]] bool isLastStep() const { return stepNumber() == steps_.size(); }
    [[nodiscard]] bool isDemo() const { return isDemo_; }
    [[nodiscard]] bool isPaired() const { return isPaired_; }
    [[nodiscard]] bool isFinished() const { return isFinished_; }
    [[nodiscard]] ConnectedButton connectedButton() const;

    /// Whether closing now counts as skipping.
    [[nodiscard]] bool closingSkips() const { return !isPaired_ && !isFinished_; }
    [[nodiscard]] bool showsOverSession() const;

    /// A copy that opens with the intro, where one is due.
    [[nodiscard]] OnboardingFlow withIntro(bool alreadyShown) const;

    void advance();
    /// Only the `pair` step can be left backwards. Answers whether it moved.
    bool back();
    /// Goes `back`, and gives the event that says so.
    std::optional<OnboardingEvent> backEvent(std::string_view appVersion);
    bool leaveIntro();
    /// Answers true for the first attempt of each pass through the `pair` step.
    bool pairingStarted();
    void paired();
    void startDemo();
    void finish() { isFinished_ = true; }

    /// `properties` win over those that every event carries.
    [[nodiscard]] OnboardingEvent event(OnboardingEvent::Name name, std::string_view appVersion,
                                        OnboardingEvent::Properties properties = {}) const;
    [[nodiscard]] std::vector<OnboardingEvent> appearEvents(std::string_view appVersion) const;
    [[nodiscard]] static std::string_view pairingBucket(double seconds);

    bool operator==(const OnboardingFlow&) const = default;

private:
    [[nodiscard]] bool isAt(Step wanted) const { return !isFinished_ && step() == wanted; }

    Role role_;
    Platform platform_;
    std::vector<Step> steps_;
    std::size_t index_ = 0;
    bool isDemo_ = false;
    bool isPaired_ = false;
    bool isFinished_ = false;
    bool pairingAttemptCounted_ = false;
};

/// The texts that events and counter keys carry.
[[nodiscard]] std::string rawValue(OnboardingEvent::Name name);
[[nodiscard]] std::string rawValue(OnboardingFlow::Role role);
[[nodiscard]] std::string rawValue(OnboardingFlow::Platform platform);
[[nodiscard]] std::string rawValue(OnboardingFlow::Step step);

/// The pages with which the touch apps open.
namespace OnboardingIntro {

enum class Page { mirror, install, home, away };

[[nodiscard]] bool shows(OnboardingFlow::Role role, OnboardingFlow::Platform platform, bool alreadyShown);
[[nodiscard]] bool isLast(Page page);
[[nodiscard]] std::optional<Page> next(Page page);

} // namespace OnboardingIntro

} // namespace WimbraKit
