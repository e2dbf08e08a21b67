#include "Cavuno/Views/Style/Button.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/FocusRing.h"
#include "Cavuno/Views/Style/Menu.h"
#include "Cavuno/Views/Style/Symbol.h"
#include "Cavuno/Views/Style/Text.h"

#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace Cavuno::Style {
namespace {

Padding paddingFor(ControlSize size) {
    switch (size) {
    case ControlSize::mini:
    case ControlSize::small: return {10, 3};
    case ControlSize::regular: return {14, 5};
    case ControlSize::large:
    case ControlSize::extraLarge: return {18, 7};
    }
    return {};
}

Font fontFor(ControlSize size, QFont::Weight weight) {
    const int points = size < ControlSize::regular ? 12 : size == ControlSize::regular ? 13 : 14;
    return {points, weight};
}

QGraphicsEffect* fade() {
    auto* effect = new QGraphicsOpacityEffect;
    effect->setOpacity(disabledOpacity);
    return effect;
}

bool isReturn(const QEvent& event) {
    const auto& key = static_cast<const QKeyEvent&>(event);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && !(key.modifiers() & ~Qt::KeypadModifier);
}

} // namespace

Button::Button(std::string_view title, QWidget* content, const ButtonLook& look, Padding padding, Action action)
    : QPushButton(literalTitle(title)), look_(look) {
    auto* layout = new StackLayout(Qt::Horizontal, Align::center, Align::center);
    layout->setContentsMargins(padding.margins);
    setLayout(layout);
    layout->addWidget(decorative(content));
    content->setAttribute(Qt::WA_TransparentForMouseEvents);

    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAutoDefault(false);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    addFocusRing(this, look.surface.radius);
    if (action) {
        connect(this, &QPushButton::clicked, this, std::move(action));
    }
}

Button* Button::asDefault() {
    return withShortcut(Qt::Key_Return)->withShortcut(Qt::Key_Enter);
}

Button* Button::asCancel() {
    return withShortcut(Qt::Key_Escape);
}

Button* Button::withShortcut(const QKeySequence& keys) {
    auto* shortcut = new QShortcut(keys, this);
    shortcut->setAutoRepeat(false);
    connect(shortcut, &QShortcut::activated, this, &QPushButton::click);
    return this;
}

Button* Button::ignoringReturn() {
    takesReturn_ = false;
    return this;
}

Button* Button::withMenu(std::function<void(Menu&)> fill) {
    connect(this, &QPushButton::clicked, this,
            [this, fill = std::move(fill)] { Menu::open(this, mapToGlobal(QPoint(0, height() + 4)), fill); });
    return this;
}

QSize Button::sizeHint() const {
    return layout()->sizeHint();
}

QSize Button::minimumSizeHint() const {
    return layout()->minimumSize();
}

bool Button::event(QEvent* event) {
    const bool isKey = event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress;
    if (isKey && takesReturn_ && isReturn(*event)) {
        event->accept();
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->isAutoRepeat()) {
            click();
        }
        return true;
    }
    if (event->type() == QEvent::EnabledChange) {
        // Faded as a whole, or the fill would show through the title.
        setGraphicsEffect(isEnabled() ? nullptr : fade());
    }
    return QPushButton::event(event);
}

void Button::paintEvent(QPaintEvent*) {
    Surface surface = look_.surface;
    if (isDown()) {
        surface.fill = look_.pressedFill;
    } else if (underMouse() && isEnabled()) {
        surface.fill = look_.hoveredFill;
    }
    QPainter painter(this);
    surface.paint(painter, rect(), palette());
}

bool Button::hitButton(const QPoint& position) const {
    return roundedRect(rect(), look_.surface.radius).contains(position + QPointF(0.5, 0.5));
}

Button* styledButton(const ButtonLook& look, std::string_view title, Action action, const ButtonOptions& options) {
    const TextOptions style{
        .font = options.font.value_or(fontFor(options.size, look.weight)), .color = look.foreground, .lines = 1};
    QWidget* content =
        options.symbol.empty() ? static_cast<QWidget*>(text(title, style)) : label(options.symbol, title, style);
    auto* result =
        new Button(title, content, look, options.padding.value_or(paddingFor(options.size)), std::move(action));
    // Keeps its width among texts, which can wrap instead.
    result->setMinimumWidth(std::min(result->sizeHint().width(), scaled(240)));
    return result;
}

Button* button(std::string_view title, Action action, const ButtonOptions& options) {
    return styledButton(borderedLook, title, std::move(action), options);
}

Button* primaryButton(std::string_view title, Action action, const ButtonOptions& options) {
    return styledButton(CavunoPrimaryButtonStyle, title, std::move(action), options);
}

Button* destructiveButton(std::string_view title, Action action, const ButtonOptions& options) {
    constexpr ButtonLook look{.surface = {.fill = Color(0xD0342C), .radius = capsule},
                              .hoveredFill = Color(0xC22E27),
                              .pressedFill = Color(0xA92720),
                              .foreground = Colors::white,
                              .weight = QFont::DemiBold};
    return styledButton(look, title, std::move(action), options);
}

Button* linkButton(std::string_view title, Action action, Font font, Align align) {
    auto* link = new Button(title, text(title, {.font = font, .color = Colors::accent, .align = align}),
                            {.surface = {.radius = 3}}, 0, std::move(action));
    link->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    link->setCursor(Qt::PointingHandCursor);
    return link;
}

Button* symbolButton(const ButtonLook& look, std::string_view title, std::string_view symbolName, int side,
                     Action action, int symbolSize) {
    auto* result = new Button(title, symbol(symbolName, {.size = symbolSize, .color = look.foreground, .isBold = true}),
                              look, 0, std::move(action));
    result->setFixedSize(side, side);
    return result;
}

} // namespace Cavuno::Style
