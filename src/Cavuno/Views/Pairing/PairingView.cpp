/*
 * Shows the host's pairing link as a QR code with fingerprint and countdown, and a completion page
 * once a device has paired. The model owns the offer; the view reads it through `expiry()` and
 * `link()`, which take in a clock that ticks each second. The outer content switches on the last
 * paired name, `codeBody()` picks what stands in the code's place, and `countdown()` updates its
 * widgets without a rebuild. Beside the content, watches clear the clipboard and report progress
 * to the onboarding.
 */
#include "Cavuno/Views/Pairing/PairingView.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Pairing/PairingSteps.h"
#include "Cavuno/Views/Pairing/QRCode.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"
#include "GlissarkNet/Node.h"
#include "WimbraKit/Pairing/HostPin.h"
#include "WimbraKit/Presentation/PairingCountdown.h"

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using WimbraKit::PairingOffer;

constexpr int windowSide = 640;
// The 50 more than `windowSide` are for the offline notice. `followModel()` picks this height by
// the same `ticketIsOnline` that makes `shownCode()` show the notice, so the two conditions must
// stay alike.
constexpr int heightWithOfflineNotice = 690;

constexpr TextOptions note(Font font) {
    return {.font = font, .color = Colors::secondary};
}

// Null when the link is too long to encode. The fingerprint and the Copy Link button do not depend
// on the image.
QWidget* qrCard(const std::string& link) {
    std::optional<QImage> image = qrImage(link);
    if (!image) {
        return nullptr;
    }
    // Fixed white and not an adaptive colour, because the code needs dark modules on a light
    // ground in dark mode too.
    const Surface paper{.fill = Colors::white, .radius = 20, .border = Colors::black.opacity(0.1)};
    // A whole number of pixels a module leaves the code a little smaller than its room, so it may take some of the
    // padding; the card never grows past the 232 points that the window's height allows for.
    constexpr int padding = 12;
    // 232 less 12 on either side leaves at most 208 for the code.
    Stack* card = column({.padding = padding, .surface = paper}, {qrCodeView(std::move(*image), 232 - 2 * padding)});
    accessibleTraits(card).role = QAccessible::Graphic;
    return combined(spokenAs(localized("Pairing QR code"), card));
}

QWidget* codeLine(const std::string& fingerprint) {
    std::vector<std::string> spelled;
    // Spelled out for speech, so that the fingerprint is read letter by letter with a pause at
    // each hyphen: "ab-c" becomes the parts "a", "b", ", ", "c", joined by spaces.
    for (const char character : fingerprint) {
        spelled.push_back(character == '-' ? ", " : std::string(1, character));
    }
    constexpr Font font = Fonts::title2.semibold().monospaced();
    Stack* line =
        row({.spacing = 0}, {
                                text(localized("Code: "), {.font = font})->selectable(),
                                text(fingerprint, {.font = font, .color = Colors::adaptiveApricot})->selectable(),
                            });
    toolTip(localized("Mac fingerprint: compare it with the one on the other device"), line);
    return combined(spokenAs(localized("Fingerprint {}", Base::joined(spelled, " ")), line));
}

QWidget* centeredInRemainingRoom(int spacing, std::initializer_list<QWidget*> children) {
    return fillHeight(column({.spacing = spacing, .align = Align::center, .justify = Align::center}, children));
}

QWidget* preparing() {
    const std::string title = localized("Preparing the code…");
    QWidget* view = centeredInRemainingRoom(12, {new CavunoLoader(std::nullopt, 80), text(title)});
    accessibleTraits(view).isBusy = true;
    return combined(spokenAs(title, view));
}

} // namespace

// `winId()` makes Qt create the native window here, so the exclusion from capture is requested
// before the window is first shown. The hold is a member and lasts as long as the view.
PairingView::PairingView(const ShellContext& context)
    : model_(context.model),
      hasTray_(context.hasTray),
      now_(timeline(this, 1s)),
      clipboard_(Theme::executor(), context.clipboard),
      hiddenFromCapture_(context.captureExclusion.exclude(winId())) {
    // Decided once, when the window opens: either no device is approved yet, or the window opens
    // while the first pairing is still the last one. With one device already approved and no such
    // first pairing, `onboarding_` stays empty, and each later use has to check for that.
    if (model_.approvedDevices->devices().empty() || (model_.lastPaired.get() && model_.lastPairedWasFirst.get())) {
        onboarding_.emplace(Theme::executor(), WimbraKit::OnboardingCounters{context.defaults},
                            context.application.version);
    }
    model_.pairingWindowAppeared();

    setTitle(localized("Pair a Device"));
    // The name is the whole state: with one the completion page shows, and when the model clears
    // it the code page is built afresh.
    setContent(following([this] { return model_.lastPaired.get(); },
                         [this](const std::optional<std::string>& name) {
                             return fillWidth(fillHeight(name ? completionStep(*name) : codeStep()));
                         }));
    followModel();
}

// Runs for every way of closing, so the buttons only need to call `close()`. The clipboard is
// cleared along with the offer, as a link copied from here is of no use after that.
void PairingView::closeEvent(QCloseEvent*) {
    model_.cancelPairing();
    clipboard_.clear();
    if (onboarding_) {
        onboarding_->closed();
    }
}

// Asking with `*now_` ties whatever calls this to the clock, so bindings notice the end of an
// offer although the model itself has not changed.
std::optional<Base::Date> PairingView::expiry() const {
    const std::optional<PairingOffer> offer = model_.pairing->offer(*now_);
    return offer ? std::optional(offer->expiresAt) : std::nullopt;
}

// Needs both a live offer and an invite. An invite alone is not enough: its link is held back as
// soon as `expiry()` is empty.
std::optional<std::string> PairingView::link() const {
    const auto invite = model_.pairingInvite();
    return expiry() && invite ? std::optional(invite->url()) : std::nullopt;
}

void PairingView::followModel() {
    Style::bind(this, [this] {
        setFixedSize(scaled(windowSide), scaled(model_.ticketIsOnline.get() ? windowSide : heightWithOfflineNotice));
    });
    watch(
        this, [this] { return link(); },
        [this](const std::optional<std::string>& shown) {
            // Runs for a new link and for none alike, since a link copied earlier belongs to what
            // was shown before.
            clipboard_.clear();
            // Each new link gets here, so `codeShown()` can be called several times for one
            // window, though not while a completion page is up.
            if (shown && !model_.lastPaired.get() && onboarding_) {
                onboarding_->codeShown();
            }
        });
    watch(
        this, [this] { return model_.lastPaired.get(); },
        [this](const std::optional<std::string>& name) {
            // `lastPairedWasFirst` is read when the name changes, so the model must have settled
            // it by the time this callback runs.
            if (name && model_.lastPairedWasFirst.get() && onboarding_) {
                onboarding_->paired();
            }
        });
}

// The gesture page needs both the onboarding and a first pairing; otherwise the shorter page
// shows. Its button advances the flow before it closes the window, because closing reports
// `closed()` to the same onboarding.
QWidget* PairingView::completionStep(const std::string& deviceName) {
    if (onboarding_ && model_.lastPairedWasFirst.get()) {
        return doneStep(deviceName, [this] {
            onboarding_->flow.advance();
            close();
        });
    }
    return pairedStep(deviceName, hasTray_(), [this] { model_.newPairingOffer(); }, [this] { close(); });
}

QWidget* PairingView::codeStep() {
    const std::string title = localized("Use {} from your phone or tablet", localized("this Mac"));
    Stack* header = column({.spacing = 10, .align = Align::center},
                           {applicationIcon(56), heading(text(title, {.font = Fonts::largeTitle.bold()}))});
    Stack* section = column({.spacing = 16, .padding = {32, 32, 32, 16}, .align = Align::center}, {header, codeBody()});

    // Reads the link at the click and not when the page is built, so it copies the current one.
    // `link()` has a value only when `expiry()` has one, and the clock cannot tick between the two
    // calls on this thread, so the expiry can be dereferenced.
    const auto copyLink = [this] {
        if (const std::optional<std::string> current = link()) {
            clipboard_.write(*current, *expiry());
        }
    };
    QWidget* footer = footerBar({
        visibleWhen([this] { return link().has_value(); },
                    button(localized("Copy Link"), copyLink, {.size = ControlSize::large, .symbol = "link"})),
        spacer(),
        button(localized("Close"), [this] { close(); }, {.size = ControlSize::large})->asCancel(),
    });
    return column({.spacing = 0}, {fillWidth(fillHeight(section)), footer});
}

// Chooses between an error, the code, a loader and the offer of another code. The state holds
// whether the offer is live and not its date, so a tick that changes neither that nor the link
// leaves the state equal.
QWidget* PairingView::codeBody() {
    const auto read = [this] {
        // Without a node no code will ever come, and the model's error says why.
        const std::optional<std::string> failure = *model_.node ? std::nullopt : *model_.lastError;
        return std::tuple(expiry().has_value(), *model_.node ? link() : std::nullopt, failure);
    };
    // The order matters: an error comes first, then a link. With a live offer but no link yet the
    // state is (true, none, none) and the loader shows; once the offer is gone it is (false, none,
    // none) and `noLiveCode()` takes over.
    const auto build = [this](const auto& state) {
        const auto& [isLive, link, failure] = state;
        if (failure) {
            return centeredInRemainingRoom(0, {text(*failure, {.font = Fonts::title3})});
        }
        // The state carries a link only when there was a node, which is why the node is used here
        // without a check.
        if (link) {
            return shownCode(*link, model_.node.get()->nodeID());
        }
        return isLive ? preparing() : noLiveCode();
    };
    return fillWidth(fillHeight(following(read, build, {.align = Align::center})));
}

// The offline notice comes and goes by its own binding, so losing the connection does not by
// itself rebuild the QR code. The spacer pushes the privacy note to the bottom.
QWidget* PairingView::shownCode(const std::string& link, const std::string& nodeID) {
    const std::string offline = localized("No internet: this code only works on the same Wi‑Fi network. Remote access "
                                          "turns on once there’s a connection.");
    const std::string privacy = localized("Only devices you pair can see and control this Mac. They’ll see its name, "
                                          "its model, and a thumbnail of its wallpaper.");
    return fillHeight(column({.spacing = 16, .align = Align::center},
                             {
                                 column({.spacing = 10, .align = Align::center},
                                        {qrCard(link), codeLine(WimbraKit::nodeFingerprint(nodeID))}),
                                 countdown(),
                                 combined(row({}, {spinner(14), secondaryText(localized("Waiting for a device…"))})),
                                 visibleWhen([this] { return !model_.ticketIsOnline.get(); },
                                             label("wifi.exclamationmark", offline, note(Fonts::callout))),
                                 spacer(),
                                 label("lock.shield", privacy, note(Fonts::caption)),
                             }));
}

QWidget* PairingView::countdown() {
    Text* remaining = text("", {.font = Fonts::caption});
    auto* bar = new ProgressBar(Colors::apricot, 4);
    // Whole minutes, then the remaining seconds in two digits: 90 s would give 90 s / 1 min = 1
    // and 30 s / 1 s = 30, so "1:30".
    const std::string lifetime =
        fmt::format("{}:{:02}", PairingOffer::lifetime / 1min, PairingOffer::lifetime % 1min / 1s);
    Stack* view =
        column({.spacing = 4},
               {
                   row({}, {remaining, spacer(), text(lifetime, {.font = Fonts::caption, .color = Colors::tertiary})}),
                   bar,
               });
    // Without the lower limit on the date a fresh offer could have more than its lifetime left:
    // with a tick at 0.0 s and an offer made at 0.4 s, the countdown starts from 0.4 s and shows
    // exactly the full time. When no offer is live the widgets keep their last values, and
    // `codeBody()` replaces them.
    Style::bind(view, [=, this] {
        if (const std::optional<Base::Date> expiresAt = expiry()) {
            // An offer made since the last tick is younger than that tick's date.
            const WimbraKit::PairingCountdown left(*expiresAt, std::max(*now_, *expiresAt - PairingOffer::lifetime),
                                                   PairingOffer::lifetime);
            remaining->set(left.text());
            remaining->setColor(left.isUrgent() ? Colors::orange : Colors::secondary);
            bar->setFraction(left.fraction);
            bar->setTint(left.isUrgent() ? Colors::orange : Colors::apricot);
            spokenAs(left.spoken(), view);
        }
    });
    return fixedWidth(scaled(232), combined(view));
}

QWidget* PairingView::noLiveCode() {
    Text* status = text("", {.font = Fonts::title3});
    // Bound, since the reason can change while the page is up. A revoked code outranks the model's
    // error, and expiry is the explanation left when neither applies.
    Style::bind(status, [this, status] {
        status->set(model_.pairing->revokedAfterFailures()
                        ? localized("Too many failed attempts: the code was canceled.")
                        : model_.pairingError.get().value_or(localized("The code expired.")));
    });
    Button* another = primaryButton(localized("Generate Another Code"), [this] { model_.newPairingOffer(); },
                                    {.size = ControlSize::large});
    return centeredInRemainingRoom(16, {status, another->asDefault()});
}

} // namespace Cavuno
