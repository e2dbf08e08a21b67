/*
 * Takes a pairing link, has the user compare the host's fingerprint, and then pairs. Typed links
 * and opened ones take the same path: `readLink` has the viewer make a pending invite, `confirm`
 * asks about it, and `pair` hands it to the model. A link that cannot be read leaves its error in
 * `linkError_`, while a failed pairing leaves one in the model; one line of the sheet shows both.
 */
#include "Cavuno/Views/Computers/AddComputerSheet.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Session/Viewer.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Alert.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Controls.h"
#include "Cavuno/Views/Style/Text.h"
#include "WimbraKit/Presentation/NameInSentence.h"

#include <QLineEdit>

namespace Cavuno {

using namespace Style;
using Base::localized;
using WimbraKit::nameInSentence;

namespace {

QWidget* instructions(const std::optional<std::string>& target) {
    if (target) {
        return text(localized("On “{}”, open the Pair window in Cavuno and choose Copy Link. Then paste the link here.",
                              nameInSentence(*target)));
    }
    return text(localized(
        "On the other computer, open the Pair window in Cavuno and choose Copy Link. Then paste the link here."));
}

QWidget* errorLine(const std::optional<std::string>& error) {
    return error ? label("exclamationmark.triangle.fill", *error, {.color = Colors::danger, .lines = 8}) : nullptr;
}

} // namespace

AddComputerSheet::AddComputerSheet(QWidget* parent, Viewer& viewer, OpenedLink& openedLink)
    : Sheet(parent), viewer_(viewer), field_(textField(localized("Pairing Link"), "cavuno://pair?…")) {
    setTitle(localized("Add a Computer"));
    // The field already exists, made in the initializer list, because the content places it and
    // connects to it.
    setFittedContent(makeContent(), 460);
    // Only the link's error is cleared by typing; an error of the model then shows again.
    connect(field_, &QLineEdit::textChanged, this, [this] { linkError_ = std::nullopt; });
    connect(field_, &QLineEdit::returnPressed, this, [this] { readLink(); });
    field_->setFocus();
    present();

    // Not `watch`: the same link may be opened twice running.
    Style::bind(this, [this, &openedLink] {
        if (const std::optional<std::string> link = openedLink.get(); link && isVisible()) {
            // Taken before it is read, so that the same link opened again counts as a new one. A
            // run that finds no link does nothing.
            openedLink = std::nullopt;
            // What `readLink` looks at must not become a reason to run this binding again.
            Base::Observer::ignoring([&] {
                // The text goes in first: its change clears the old error, and `readLink` may then
                // set a new one.
                field_->setText(toQString(*link));
                readLink();
            });
        }
    });
}

QWidget* AddComputerSheet::makeContent() {
    ClientModel& model = viewer_.model();
    const ButtonOptions large{.size = ControlSize::large};
    Button* proceed = primaryButton(localized("Continue"), [this] { readLink(); }, large)->asDefault();
    // The field starts empty and `textChanged` has not fired yet. Blanks alone do not enable the
    // button either.
    proceed->setEnabled(false);
    connect(field_, &QLineEdit::textChanged, proceed,
            [proceed](const QString& link) { proceed->setEnabled(!link.trimmed().isEmpty()); });

    // The link's error comes before the model's, which may stem from an earlier attempt.
    const auto error = [this, &model] { return linkError_.get() ? linkError_.get() : model.pairingError.get(); };
    return column({.spacing = 12, .padding = 20},
                  {
                      heading(text(localized("Add a Computer"), {.font = Fonts::title2.bold()})),
                      following([&model] { return model.pairingTarget.get(); }, instructions),
                      field_,
                      following(error, errorLine),
                      row({}, {spacer(),
                               button(
                                   localized("Cancel"), [this] { close(); }, large)
                                   ->asCancel(),
                               proceed}),
                  });
}

void AddComputerSheet::readLink() {
    // A link that arrives during a confirmation replaces the one being asked about.
    if (confirmation_) {
        // The pointer is a `QPointer`, which turns null when the alert is destroyed, so a
        // confirmation long gone is not touched.
        confirmation_->close();
    }
    try {
        // The viewer throws for a link it cannot take, and then no confirmation is shown.
        confirm(viewer_.invite(field_->text().toStdString()));
    } catch (const ConnectError& error) {
        linkError_ = error.what();
    }
}

void AddComputerSheet::confirm(const PendingInvite& pending) {
    // Anyone can write a link, so its name must not be able to pass for the fingerprint below it.
    const std::string name = nameInSentence(pending.invite.hostName);
    const std::string message = localized(
        "Host fingerprint:\n{}\nPair only if it matches the one Cavuno shows under the QR code.", pending.fingerprint);
    // The action keeps its own copy of the pending invite, as the one passed in lives only until
    // `readLink` returns. What is paired is thus the very invite whose fingerprint was shown.
    const Alert::Choice accept{localized("Pair"), Alert::Role::deliberate, [this, pending] { pair(pending); }};
    confirmation_ = Alert::show(
        this, {.title = localized("Pair with “{}”?", name), .message = message, .buttons = {Alert::cancel(), accept}});
}

void AddComputerSheet::pair(const PendingInvite& pending) {
    viewer_.model().pair(pending.invite);
    // With an error the sheet stays open, and its error line shows why, so that the user can try
    // another link.
    if (!viewer_.model().pairingError.get()) {
        close();
    }
}

} // namespace Cavuno
