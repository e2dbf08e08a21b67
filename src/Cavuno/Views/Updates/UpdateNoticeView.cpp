/*
 * Builds the panel that announces an update or tells what a finished one brought, and sizes the
 * view to hold the card, its shadow and an open menu. The notice picks one of two cards at
 * construction; after that, two observed values drive the changes: whether the menu is open and
 * whether the notes are expanded. `fit` runs on layout requests, on showing and when the menu
 * opens or closes, and reports each new size through `onSize`. The opaque region covers card and
 * menu but not the shadow.
 */
#include "Cavuno/Views/Updates/UpdateNoticeView.h"

#include "Base/Strings.h"
#include "Base/Text.h"
#include "Cavuno/Updates/UpdateReminders.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Text.h"
#include "Cavuno/Views/Updates/UpdatePanelCard.h"
#include "Cavuno/Views/Updates/UpdatePanelSplitButton.h"

#include <QPainter>

namespace Cavuno {
namespace {

using namespace Style;
using Base::localized;

// Joins two crossing rectangles and a circle in each corner. For 100 by 60 with radius 10 these
// are 80 by 60 and 100 by 40, with circles 20 wide that start at 0 or 80 across and 0 or 40 down.
QRegion roundedRegion(const QRect& rect, int radius) {
    QRegion region = QRegion(rect.adjusted(radius, 0, -radius, 0)) + rect.adjusted(0, radius, 0, -radius);
    const int diameter = 2 * radius;
    // Uses x plus width because `QRect::right` is one less than that.
    for (const int left : {rect.x(), rect.x() + rect.width() - diameter}) {
        for (const int top : {rect.y(), rect.y() + rect.height() - diameter}) {
            region += QRegion(left, top, diameter, diameter, QRegion::Ellipse);
        }
    }
    return region;
}

std::vector<UpdatePanelMenuItem> menuItems(const UpdatePanelNotice::Update& update, const UpdatePanelActions& actions,
                                           const Action& expandNotes) {
    std::vector<UpdatePanelMenuItem> items;
    // A critical update offers no reminder for tomorrow; whether it can be skipped is decided
    // separately.
    if (!update.critical) {
        items.push_back({localized("Remind me tomorrow"), actions.remindTomorrow});
    }
    if (update.canSkip) {
        items.push_back({localized("Skip this version"), actions.skip});
    }
    const bool hasLink = update.releaseNotesURL.has_value();
    if (hasLink || UpdateReminders::summaryLine(update.notes)) {
        // A link takes precedence and opens outside the panel; without one, the entry expands the
        // notes in place. The separator is decided before the entry is added, so there is none
        // when it is the first.
        items.push_back({.label = localized("Release notes"),
                         .action = hasLink ? actions.openReleaseNotes : expandNotes,
                         .external = hasLink,
                         .separatorBefore = !items.empty()});
    }
    return items;
}

QWidget* criticalWarning() {
    return text(localized("This is an important update. Install it as soon as you can."),
                {.font = Fonts::body.medium(), .color = Colors::apricot});
}

QWidget* versionLine(const UpdatePanelNotice::Update& update) {
    return spokenAs(localized("You have {}", update.currentVersion),
                    text(update.currentVersion + " → " + update.version,
                         {.font = Fonts::footnote.monospaced(), .color = Colors::slate}));
}

QWidget* whatsNewRow(const std::string& item) {
    constexpr int dotSide = 4;
    // Sets the dot beside the lowercase letters of the first line. With an ascent of 14 it starts
    // at 7 and ends at 11, three pixels above the baseline.
    const int dotTop = QFontMetrics(Fonts::body.resolve()).ascent() - 2 * dotSide + 1;
    return row({.align = Align::leading},
               {padded({0, dotTop, 0, 0}, dot(dotSide, Colors::apricot)), text(item, {.color = Colors::cream})});
}

QWidget* whatsNewPanel(const UpdatePanelNotice::WhatsNew& whatsNew, const Action& onClose) {
    Stack* list = column({});
    for (const std::string& item : whatsNew.items) {
        list->add(whatsNewRow(item));
    }
    // Without items, the empty column is marked absent instead of staying under the introduction.
    setPresent(list, !list->isEmpty());
    QWidget* introduction = text(localized("Cavuno has been updated. Here's what's new:"), {.color = Colors::fog});
    return new UpdatePanelCard({
        .badge = "checkmark",
        .badgeColor = Colors::sage,
        .title = UpdatePanelNotice{whatsNew}.title(),
        .onClose = onClose,
        .content = column({.spacing = 12}, {introduction, list}),
        .actions = updatePanelButton(localized("Got it"), onClose),
    });
}

} // namespace

UpdateNoticeView::UpdateNoticeView(const UpdatePanelNotice& notice, const UpdatePanelActions& actions, QWidget* parent)
    : QWidget(parent) {
    alwaysDark(this);
    // `isUpdate` has to agree with the alternative that the variant holds, or `std::get` throws.
    card_ = notice.isUpdate() ? updateAvailablePanel(std::get<UpdatePanelNotice::Update>(notice.content), actions)
                              : whatsNewPanel(std::get<UpdatePanelNotice::WhatsNew>(notice.content), actions.close);
    card_->setParent(this);
    card_->lower(); // The menu is read after it.
    // An open menu needs more room although the card stays the same, so `fit` needs this trigger
    // besides the layout requests.
    watch(this, [this] { return *menuOpen_; }, [this](bool) { fit(); });
}

QRegion UpdateNoticeView::opaqueRegion() const {
    const QRegion card = roundedRegion(card_->geometry(), UpdatePanelCard::radius);
    // Only the update panel creates the install button, so it is touched only while the menu is
    // open.
    return *menuOpen_ ? card + roundedRegion(installButton_->menuRect(), UpdatePanelMenu::radius) : card;
}

bool UpdateNoticeView::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show) {
        fit();
    }
    return QWidget::event(event);
}

void UpdateNoticeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Falls into the margin that `fit` leaves around the card.
    Shadow{.opacity = 0.45, .blur = 16, .dy = 8}.paint(painter, card_->geometry(), UpdatePanelCard::radius);
}

QWidget* UpdateNoticeView::updateAvailablePanel(const UpdatePanelNotice::Update& update,
                                                const UpdatePanelActions& actions) {
    // The button shares `menuOpen_` with this view, which reads it for the size and the opaque
    // region.
    installButton_ = new UpdatePanelSplitButton(localized("Install"), menuOpen_, actions.install,
                                                menuItems(update, actions, [this] { expanded_ = true; }), *this);
    const auto closeMenuOrPanel = [this, close = actions.close] {
        // With the menu open, the first press closes just the menu. The panel closes only when
        // `set` reports that there was nothing to change.
        if (!menuOpen_.set(false)) {
            close();
        }
    };
    const std::optional<std::string> summary = UpdateReminders::summaryLine(update.notes);
    // A null entry leaves its row out. The notes are dereferenced only when a summary came out of
    // them.
    QWidget* content =
        column({}, {
                       update.critical ? criticalWarning() : nullptr,
                       summary ? notesBlock(*summary, std::string(Base::trimmed(*update.notes))) : nullptr,
                       versionLine(update),
                   });
    return new UpdatePanelCard({
        .badge = update.critical ? "exclamationmark" : "arrow.down",
        .badgeColor = Colors::apricot,
        .title = UpdatePanelNotice{update}.title(),
        .onClose = closeMenuOrPanel,
        .content = content,
        .actions = installButton_,
        .actionsShadowRadius = UpdatePanelSplitButton::radius,
    });
}

QWidget* UpdateNoticeView::notesBlock(const std::string& summary, const std::string& fullText) {
    Text* notes = text("", {.color = Colors::fog});
    // Copies both strings, since the binding runs again long after the references have gone.
    // Expanding swaps the summary for the full text and lifts the limit of two lines.
    Style::bind(notes, [=, this] {
        notes->set(*expanded_ ? fullText : summary);
        notes->setLineLimit(*expanded_ ? 0 : 2);
    });
    const auto toggle = [this](bool isExpanded) {
        const std::string title = isExpanded ? localized("Show less") : localized("See what's new");
        // The link is made anew when its title changes; the key lets the new one take over the
        // keyboard focus.
        return keepingFocus("notes", linkButton(title, [this] { expanded_ = !*expanded_; }));
    };
    // The full text arrives trimmed, so blank space around a one-line note does not bring up a
    // link that would reveal nothing.
    return column({.spacing = 2},
                  {notes, fullText != summary ? following([this] { return *expanded_; }, toggle) : nullptr});
}

int UpdateNoticeView::dropdownAllowance() const {
    // The menu first covers the card's bottom padding, and only what reaches further needs room.
    // If the padding were 20, a reach of 90 would add 70 and a reach of 15 nothing.
    return *menuOpen_ ? std::max(0, installButton_->menuReach() - UpdatePanelCard::padding) : 0;
}

void UpdateNoticeView::fit() {
    const int cardWidth = card_->minimumWidth();
    // The width is the card's minimum and the height follows from it, so wrapped or expanded notes
    // make the card taller, never wider.
    card_->setGeometry(margin, margin, cardWidth, card_->heightForWidth(cardWidth));

    const QSize wanted = card_->size() + QSize(2 * margin, 2 * margin + dropdownAllowance());
    // Layout requests that leave the size as it was end here, without a call to `onSize`. The
    // callback may be unset, and runs after the view has its new size.
    if (wanted != size()) {
        resize(wanted);
        if (onSize) {
            onSize(wanted);
        }
    }
}

} // namespace Cavuno
