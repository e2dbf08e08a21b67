/*
 * Shows the state of a viewer's connection as a card, and nothing while the picture streams.
 * `cardFor()` reduces the session to a small value that can be compared, and the watch in
 * `SessionStatus` builds new widgets when that value differs. Confirming and retrying go to the
 * session, whose changed state comes back by the same path; closing is left to the action passed
 * in.
 */
#include "Cavuno/Views/Session/SessionStatus.h"

#include "Base/Strings.h"
#include "Cavuno/Viewer/ClientSession.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Progress.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Pairing/PairCode.h"
#include "WimbraKit/Presentation/EndedReason.h"
#include "WimbraKit/Presentation/NameInSentence.h"

#include <QPainter>

#include <algorithm>

namespace Cavuno {

using namespace Style;
using namespace WimbraKit;
using Base::localized;

namespace {

constexpr double cardRadius = 28;
constexpr int widestCard = 440;
const ButtonOptions large{.size = ControlSize::large};

// What each card shows. A card is rebuilt only when this changes, not at every step of the connection.

struct ProgressCard {
    std::string line;
    // This comparison decides about a rebuild, so a field added to a card should hold only what
    // the card shows.
    bool operator==(const ProgressCard&) const = default;
};

struct CodeCard {
    std::string hostName;
    std::string code;
    // Set once the user has confirmed the code here and the other computer has yet to allow it.
    bool isConfirmed;
    bool operator==(const CodeCard&) const = default;
};

struct EndedCard {
    std::string title;
    std::string reason;
    /// The title of the button that connects again, if that can help.
    std::optional<std::string> remedy;
    bool operator==(const EndedCard&) const = default;
};

using Card = std::variant<std::monostate, ProgressCard, CodeCard, EndedCard>;

// Turns a failure into a title, a reason and at most one remedy. A connection that failed before
// it had a transport is treated as one on the local network.
EndedCard endedCardFor(const ClientSession& session, const ConnectFailure& failure, const std::string& name) {
    const bool byCode = session.pairRequester().has_value();
    const auto actions = failure.actions(session.transport().value_or(Transport::lan), false, byCode);
    const auto offers = [&](ConnectAction action) { return std::count(actions.begin(), actions.end(), action) > 0; };

    // Control is taken over only from a viewer that was connected.
    const std::string title = failure.as<ConnectFailures::TakenOver>() ? localized("Disconnected from “{}”", name)
                                                                       : ConnectFailure::title(name);
    EndedCard card{title, endedReason(failure, name, byCode)};
    // Taking control back wins when both actions are offered. The two differ only in their title,
    // as the button calls `retry()` on the session either way. With neither, the card has just its
    // Close button.
    if (offers(ConnectAction::retakeControl)) {
        card.remedy = localized("Take Control Back");
    } else if (offers(ConnectAction::retry)) {
        card.remedy = localized("Try Again");
    }
    return card;
}

Card cardFor(const ClientSession& session) {
    const std::string name = nameInSentence(session.hostName());
    const auto connecting = [&](const SessionStates::Connecting&) -> Card {
        // A pair code takes the place of the progress line, but only while connecting: a failed
        // session shows its ended card even if it still has a code.
        if (const std::optional<std::string> code = session.pairCode()) {
            return CodeCard{name, *code, session.pairStep() == PairRequestClient::Step::confirmed};
        }
        return ProgressCard{localized("Connecting to “{}”…", name)};
    };
    // Every state has its own case and there is no general one, so a state added to the variant
    // needs a decision here before this compiles.
    return std::visit(
        Base::Overloaded{
            connecting,
            [&](const SessionStates::Reconnecting&) -> Card {
                return ProgressCard{localized("Reconnecting to “{}”…", name)};
            },
            [&](const SessionStates::Failed& failed) -> Card { return endedCardFor(session, failed.failure, name); },
            [](const SessionStates::Streaming&) -> Card { return {}; },
        },
        session.state());
}

/// Centres a card and paints its shadow.
class CardStage : public Stack {
public:
    explicit CardStage(QWidget* card)
        : Stack(Qt::Vertical, {.padding = 8, .align = Align::center, .justify = Align::center}), card_(card) {
        add(card);
        // The shadow lies outside the card and is painted by the stage, so a change of the card's
        // size has to repaint the stage as well.
        onEvent(card, QEvent::Resize, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Uses the radius that `cardStyle()` gives the card, so the shadow follows its corners.
        Shadow{.opacity = 0.3, .blur = 30, .dy = 10}.paint(painter, card_->geometry(), cardRadius);
    }

private:
    QWidget* card_;
};

Stack* cardStyle(int spacing, std::initializer_list<QWidget*> children) {
    const Surface surface{.fill = Colors::inkRaised, .radius = cardRadius, .border = Colors::inkBorder};
    return column({.spacing = spacing, .padding = 28, .align = Align::center, .surface = surface}, children);
}

QWidget* buttonRow(std::initializer_list<QWidget*> buttons) {
    return row({.padding = {0, 4, 0, 0}}, buttons);
}

QWidget* progressCard(const ProgressCard& card) {
    return cardStyle(16, {new CavunoLoader(Appearance::dark, 56), text(card.line, {.font = Fonts::headline})});
}

// Has two forms. Before confirmation it asks the user to compare the codes; afterwards it shows a
// loader, and Cancel is the only button left.
QWidget* codeCard(const CodeCard& card, const Action& confirm, const Action& close) {
    const std::string title = card.isConfirmed ? localized("Waiting for “{}” to allow it…", card.hostName)
                                               : localized("Does “{}” show this code?", card.hostName);
    const std::string code = localized("Code {}", PairCode::spaced(card.code));
    Stack* view = cardStyle(
        12, {text(title, {.font = Fonts::headline}), text(code, {.font = Fonts::largeTitle.monospaced().bold()})});

    Button* cancel = button(localized("Cancel"), close, large)->asCancel();
    if (card.isConfirmed) {
        view->add({new CavunoLoader(Appearance::dark, 40), cancel});
    } else {
        view->add(secondaryText(
            localized("If it does, press It Matches here and Allow on that computer. If not, press Cancel.")));
        // It Matches is not made the default button, unlike the remedy in `endedCard()`, since it
        // should follow a look at both codes.
        view->add(buttonRow({cancel, primaryButton(localized("It Matches"), confirm, large)}));
    }
    return maximumWidth(scaled(widestCard), view);
}

QWidget* endedCard(const EndedCard& card, const Action& retry, const Action& close) {
    // Null when nothing can help, and the row below is then given a null child.
    Button* remedy = card.remedy ? primaryButton(*card.remedy, retry, large)->asDefault() : nullptr;
    Stack* view =
        cardStyle(12, {
                          Style::symbol("exclamationmark.triangle.fill", {.size = 30, .color = Colors::warning}),
                          text(card.title, {.font = Fonts::title3.bold()}),
                          secondaryText(card.reason),
                          buttonRow({button(localized("Close"), close, large), remedy}),
                      });
    return maximumWidth(scaled(widestCard), view);
}

} // namespace

// The lambdas hold copies of the shared pointer, so the session lives at least as long as the
// watch and the buttons that use it.
SessionStatus::SessionStatus(std::shared_ptr<ClientSession> session, Action close) : Stack(Qt::Vertical, {}) {
    alwaysDark(this);
    const auto build = Base::Overloaded{
        [](std::monostate) -> QWidget* { return nullptr; },
        [](const ProgressCard& card) { return progressCard(card); },
        [=](const CodeCard& card) { return codeCard(card, [session] { session->confirmPairCode(); }, close); },
        [=](const EndedCard& card) { return endedCard(card, [session] { session->retry(); }, close); },
    };
    watch(
        this, [session] { return cardFor(*session); },
        [this, build](const Card& card) {
            QWidget* view = std::visit(build, card);
            // It scrolls where large text and a small window leave no room for it.
            replaceContent(*this, view ? scrolling(new CardStage(view)) : nullptr);
            // While streaming there is no view: the old card is removed and the whole status is
            // taken out of the way.
            setPresent(this, view != nullptr);
        });
}

} // namespace Cavuno
