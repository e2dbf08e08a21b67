#include "Cavuno/Views/Style/Alert.h"

#include "Base/Strings.h"
#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Button.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QShortcut>

#include <algorithm>

namespace Cavuno::Style {

Alert::Choice Alert::cancel() {
    return {Base::localized("Cancel"), Role::cancel};
}

Alert* Alert::show(QWidget* parent, const Content& content) {
    auto* alert = new Alert(parent, content);
    alert->present();
    return alert;
}

Alert::Alert(QWidget* parent, const Content& content) : Sheet(parent) {
    std::vector<Choice> choices = content.buttons;
    if (choices.empty()) {
        choices.push_back({Base::localized("OK"), Role::preferred});
    }
    if (std::none_of(choices.begin(), choices.end(), [](const Choice& each) { return each.role == Role::cancel; })) {
        connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &QWidget::close);
    }

    const bool isStacked = content.stacksButtons || choices.size() > 2;
    Stack* buttons = isStacked ? column({}) : fillWidth(row({.justify = Align::trailing}));
    for (const Choice& choice : choices) {
        QWidget* button = makeButton(choice);
        buttons->add(isStacked ? fillWidth(button) : button);
    }

    Stack* words =
        column({.spacing = 6},
               {
                   heading(text(content.title, {.font = Fonts::title3.semibold(), .lines = 3})),
                   content.message.empty() ? nullptr : text(content.message, {.color = Colors::secondary, .lines = 16}),
                   content.accessory ? padded({0, 8, 0, 0}, content.accessory) : nullptr,
               });
    Stack* body = row({.spacing = 16, .align = Align::leading}, {applicationIcon(48), fillWidth(words)});
    setFittedContent(column({.spacing = 20, .padding = 20}, {body, buttons}), 420);

    setTitle("Cavuno");
    spokenAs(content.title, withHint(content.message, this));
    if (content.accessory && (content.accessory->focusPolicy() & Qt::TabFocus)) {
        content.accessory->setFocus();
    }
}

QWidget* Alert::makeButton(const Choice& choice) {
    const Action choose = [this, action = choice.action] {
        close();
        if (action) {
            action();
        }
    };
    const ButtonOptions large{.size = ControlSize::large};
    switch (choice.role) {
    case Role::preferred: return primaryButton(choice.title, choose, large)->asDefault();
    case Role::deliberate: return primaryButton(choice.title, choose, large);
    case Role::cancel: return button(choice.title, choose, large)->asCancel();
    case Role::destructive: return destructiveButton(choice.title, choose, large);
    case Role::normal: break;
    }
    return button(choice.title, choose, large);
}

} // namespace Cavuno::Style
