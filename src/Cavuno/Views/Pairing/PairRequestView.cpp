/*
 * Shows the model's pending pairing prompt and sends the user's answer back to the model. The
 * content follows the prompt: a new one rebuilds the view and restarts the delay before Allow
 * works, and a missing one closes the window. Allow, Deny and closing the window all end in the
 * same call, which names the prompt by its ID.
 */
#include "Cavuno/Views/Pairing/PairRequestView.h"

#include "Base/Strings.h"
#include "Cavuno/Host/HostModel.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Style/Theme.h"
#include "WimbraKit/Pairing/PairCode.h"

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;
using Outcome = WimbraKit::PairRequestGate::Outcome;

// The window appears unasked. A click that was meant for something else must not let a stranger in.
constexpr auto allowDelay = 1s;

} // namespace

PairRequestView::PairRequestView(HostModel& model)
    : Window(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      model_(model) {
    setTitle(localized("Pairing Request"));
    const auto build = [this](const std::optional<PairPrompt>& prompt) -> QWidget* {
        if (!prompt) {
            shownID_.reset();
            // Posted, so that the window is not closed in the middle of rebuilding its own
            // content. With `shownID_` already reset, `closeEvent()` then denies nothing.
            nextStep_ = Theme::executor().postAfter(0s, [this] { close(); });
            return nullptr;
        }
        shownID_ = prompt->id;
        // Stores an ID and not a flag. If prompt B replaces A after A became ready, `readyID_`
        // still holds A, so Allow stays disabled for B until B has had its own second on screen.
        nextStep_ = Theme::executor().postAfter(allowDelay, [this] { readyID_ = shownID_; });
        return promptView(*prompt);
    };
    setFittedContent(column({.padding = 24}, {following([this] { return model_.pairPrompt.get(); }, build)}), 440);
}

void PairRequestView::closeEvent(QCloseEvent*) {
    if (shownID_) {
        model_.resolvePairPrompt(*shownID_, Outcome::denied);
    }
}

QWidget* PairRequestView::promptView(const PairPrompt& prompt) {
    // The ID is copied into each action, so a click answers the prompt its button was built for,
    // even if `shownID_` has moved on.
    const auto answer = [this, id = prompt.id](Outcome outcome) {
        return [this, id, outcome] { model_.resolvePairPrompt(id, outcome); };
    };
    const auto turnOff = [this] { model_.allowsLANPairRequests = false; };
    const auto isReady = [this, id = prompt.id] { return *readyID_ == id; };

    return column(
        {.spacing = 16},
        {
            heading(text(localized("{} wants to connect to this Mac", prompt.name),
                         {.font = Fonts::title3.bold(), .lines = 2})),
            text(localized("Code {}", WimbraKit::PairCode::spaced(prompt.code)),
                 {.font = Fonts::largeTitle.bold().monospaced()}),
            secondaryText(
                localized("Allow only if the device you pressed Pair on shows the same code. Allowing lets it see "
                          "and control this Mac. If you didn’t just press Pair on another device, click Deny.")),
            row({},
                {
                    prompt.offersDisable ? button(localized("Turn Off Pairing Requests"), turnOff) : nullptr,
                    spacer(),
                    enabledWhen(isReady, button(localized("Allow"), answer(Outcome::allowed))->ignoringReturn()),
                    primaryButton(localized("Deny"), answer(Outcome::denied))->asDefault()->asCancel(),
                }),
        });
}

} // namespace Cavuno
