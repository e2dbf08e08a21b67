/*
 * Draws literal text that wraps and elides, and measures it with the same line breaker, so the
 * size a layout gets and the lines on screen agree. That breaker feeds the size hint, the height
 * for a width and the painting; the size hint is cached until the content or the line limit
 * changes. Once text is made selectable, QLabel measures and paints it instead, and the colour has
 * to reach it through the palette. The free functions turn UTF-8 into Qt strings and neutralise
 * what buttons and tool tips would interpret.
 */
#include "Cavuno/Views/Style/Text.h"

#include "Cavuno/Views/Style/Stack.h"
#include "Cavuno/Views/Style/Symbol.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

namespace Cavuno::Style {
namespace {

constexpr double unlimitedWidth = 1e6;
// In UTF-16 units; more than any window shows. It spares shaping all of a name that a peer made huge.
constexpr qsizetype longestLine = 600;
constexpr double lineSpacing = 1.3;
// Narrower than this, text would wrap letter by letter.
constexpr int narrowestWidth = 24;

Qt::Alignment horizontal(Align align) {
    switch (align) {
    case Align::leading: return Qt::AlignLeft;
    case Align::center: return Qt::AlignHCenter;
    case Align::trailing: return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

// QTextLine counts the space or separator at which a line breaks as part of that line. Left in, it
// would push centred and right-aligned lines off their place.
QString withoutTrailingSpace(QString line) {
    while (!line.isEmpty() && line.back().isSpace()) {
        line.chop(1);
    }
    return line;
}

} // namespace

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString literalTitle(std::string_view text) {
    // `simplified` turns tabs and line breaks into single spaces. "R&D" becomes "R&&D", which Qt
    // shows as "R&D" instead of underlining the D as a shortcut.
    return toQString(text).simplified().replace(u'&', QStringLiteral("&&"));
}

QString literalToolTip(std::string_view text) {
    // The tag makes Qt read every tip as rich text, so the escaping always applies; without it, Qt
    // would guess from the content. Empty text gives a null string, not an empty pair of tags.
    return text.empty() ? QString()
                        : QStringLiteral("<qt>") + toQString(text).toHtmlEscaped() + QStringLiteral("</qt>");
}

Text::Text(std::string_view content, const TextOptions& options) : options_(options) {
    setTextFormat(Qt::PlainText);
    setFont(options.font.resolve());
    setText(toQString(content));
}

void Text::set(std::string_view content) {
    // Dropped before `setText`, which makes the layout ask for the size again.
    naturalSize_.reset();
    setText(toQString(content));
}

void Text::setColor(Color color) {
    options_.color = color;
    recolorSelectable();
    update();
}

void Text::setLineLimit(int lines) {
    options_.lines = lines;
    // QLabel knows nothing of the line limit, so the layout and the painting must be told here.
    naturalSize_.reset();
    updateGeometry();
    update();
}

void Text::inheritAlignment(Align align) {
    // An alignment that is already set wins, so the first call settles it and later ones change
    // nothing.
    options_.align = options_.align.value_or(align);
}

Text* Text::selectable() {
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCursor(Qt::IBeamCursor);
    recolorSelectable();
    return uncompressed(this);
}

QSize Text::sizeHint() const {
    if (isSelectable()) {
        return QLabel::sizeHint();
    }
    if (!naturalSize_) {
        const QFontMetricsF metrics(font());
        const QStringList unwrapped = lines(unlimitedWidth);
        double width = 0;
        for (const QString& line : unwrapped) {
            width = std::max(width, metrics.horizontalAdvance(line));
        }
        // Rounded up with one pixel to spare, so that text given its natural width does not wrap:
        // 80.2 becomes 82.
        naturalSize_ = QSize(qCeil(width) + 1, lineHeight() * static_cast<int>(unwrapped.size()));
    }
    return *naturalSize_;
}

QSize Text::minimumSizeHint() const {
    // One line tall and at most `narrowestWidth` wide; shorter text keeps its own width as the
    // minimum.
    return sizeHint().boundedTo({narrowestWidth, lineHeight()});
}

bool Text::hasHeightForWidth() const {
    return !isSelectable();
}

int Text::heightForWidth(int width) const {
    // From the natural width on nothing wraps, so the cached height will do and the text is not
    // laid out again.
    return width >= sizeHint().width() ? sizeHint().height() : lineHeight() * static_cast<int>(lines(width).size());
}

void Text::paintEvent(QPaintEvent* event) {
    if (isSelectable()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setPen(resolve(options_.color.opacity(opacityOf(*this)), *this));
    const Qt::Alignment alignment = horizontal(options_.align.value_or(Align::leading)) | Qt::AlignVCenter;
    QRect lineRect(0, 0, width(), lineHeight());
    for (const QString& line : lines(width())) {
        painter.drawText(lineRect, static_cast<int>(alignment) | Qt::TextSingleLine | Qt::TextDontClip, line);
        lineRect.translate(0, lineHeight());
    }
}

void Text::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        recolorSelectable();
    }
    QLabel::changeEvent(event);
}

QStringList Text::lines(double width) const {
    // A limit of 2 lays out at most 1200 units; without a limit the whole text is taken.
    const qsizetype shown = options_.lines > 0 ? options_.lines * longestLine : text().size();
    // QTextLayout starts a new line at a line separator but not at a newline.
    const QString content = text().left(shown).replace(u'\n', QChar::LineSeparator).replace(u'\t', u' ');
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(content, font());
    layout.setTextOption(wrapping);

    QStringList result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The last permitted line takes all that remains, joined by spaces, and is elided if too
        // wide. With a limit of 2, the first line wraps normally and the second gets the rest. A
        // limit of 0 never matches, since the left side is at least 1.
        if (result.size() + 1 == options_.lines) {
            const QString rest = content.mid(line.textStart()).replace(QChar::LineSeparator, u' ');
            result.append(QFontMetricsF(font()).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        line.setLineWidth(width);
        result.append(withoutTrailingSpace(content.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    return result;
}

int Text::lineHeight() const {
    // Needs a font sized in pixels, as `pixelSize` is -1 for one sized in points. 13 pixels give
    // 16.9, rounded to 17.
    return qRound(font().pixelSize() * lineSpacing);
}

bool Text::isSelectable() const {
    return textInteractionFlags().testFlag(Qt::TextSelectableByMouse);
}

void Text::recolorSelectable() {
    // Selectable text is painted by the label itself, which knows only palette colours.
    const QColor color = resolve(options_.color, *this);
    // `setPalette` raises another palette change, which leads back here through `changeEvent`; the
    // comparison ends that circle. The new palette sets one role only, so the others are still
    // inherited.
    if (isSelectable() && palette().color(QPalette::WindowText) != color) {
        QPalette own;
        own.setColor(QPalette::WindowText, color);
        setPalette(own);
    }
}

Text* text(std::string_view content, const TextOptions& options) {
    return new Text(content, options);
}

Text* secondaryText(std::string_view content, Font font) {
    return text(content, {.font = font, .color = Colors::secondary});
}

Stack* label(std::string_view symbolName, std::string_view content, const TextOptions& options,
             std::optional<Color> symbolColor) {
    Text* words = text(content, options);
    // The symbol is one unit larger than the font, and takes the bolder outline from medium weight
    // upwards.
    Symbol* icon = symbol(symbolName, {.size = options.font.size + 1,
                                       .color = symbolColor.value_or(options.color),
                                       .isBold = options.font.weight >= QFont::Medium});
    // As tall as one line, so that it stays beside the first when the text wraps.
    icon->setMinimumHeight(words->minimumSizeHint().height());
    return row({.spacing = 6, .align = Align::leading}, {icon, words});
}

} // namespace Cavuno::Style
