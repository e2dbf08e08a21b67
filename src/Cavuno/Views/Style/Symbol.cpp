#include "Cavuno/Views/Style/Symbol.h"

#include "Cavuno/Views/Style/Accessibility.h"
#include "Cavuno/Views/Style/Fonts.h"
#include "Cavuno/Views/Style/Text.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

#include <map>

namespace Cavuno::Style {
namespace {

QString symbolPath(std::string_view name) {
    return QStringLiteral(":/symbols/") + toQString(name);
}

QString iconPath(std::string_view name) {
    return QStringLiteral(":/icons/") + toQString(name) + QStringLiteral(".svg");
}

QPixmap rasterize(QSvgRenderer& drawing, int pixels, double margin = 0) {
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawing.render(&painter, QRectF(margin, margin, pixels - 2 * margin, pixels - 2 * margin));
    return pixmap;
}

QPixmap tintedSymbol(std::string_view name, int pixels, const QColor& color, bool isBold) {
    const QString path = symbolPath(hasSymbol(name) ? name : "questionmark.circle");
    const QString key = path + QString::asprintf(" %d %08x %d", pixels, color.rgba(), isBold);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap)) {
        return pixmap;
    }

    QFile file(path);
    QByteArray source = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The drawings come in one weight and fill their box. An outline makes them bolder, and needs
    // half its width of margin: 0.3 of their 16 units.
    if (isBold) {
        source.replace("<svg ", R"(<svg stroke="black" stroke-width="0.6" stroke-linejoin="round" )");
    }
    QSvgRenderer drawing(source.replace("currentColor", "black"));
    pixmap = rasterize(drawing, pixels, isBold ? pixels * 0.3 / 16 : 0);

    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

class Picture : public QWidget {
public:
    Picture(std::string_view name, int size) : drawing_(iconPath(name)) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        drawing_.render(&painter, rect());
    }

private:
    QSvgRenderer drawing_;
};

} // namespace

bool hasSymbol(std::string_view name) {
    return !name.empty() && QFile::exists(symbolPath(name));
}

void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color, bool isBold) {
    const double ratio = painter.device()->devicePixelRatioF();
    const int pixels = qRound(std::min(rect.width(), rect.height()) * ratio);
    if (pixels <= 0) {
        return;
    }
    const double size = pixels / ratio;
    const QPixmap pixmap = tintedSymbol(name, pixels, color, isBold);
    // On whole pixels, or thin strokes blur.
    const QPointF origin = QPointF(((rect.center() - QPointF(size, size) / 2) * ratio).toPoint()) / ratio;
    painter.drawPixmap(QRectF(origin, QSizeF(size, size)), pixmap, pixmap.rect());
}

Symbol::Symbol(std::string_view name, const SymbolOptions& options) : name_(name), options_(options) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    decorative(this);
}

QSize Symbol::sizeHint() const {
    return {scaled(options_.size), scaled(options_.size)};
}

void Symbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(opacityOf(*this));
    paintSymbol(painter, rect(), name_, resolve(options_.color, *this), options_.isBold);
}

Symbol* symbol(std::string_view name, const SymbolOptions& options) {
    return new Symbol(name, options);
}

QIcon icon(std::string_view name) {
    // Rendered once for each picture. Whatever paints an icon keeps what it painted in the pixmap cache, under the
    // identity of the icon's own pixmaps, so a tray icon rendered afresh at every change of state would leave another
    // set there each time, for as long as the program runs. There are a handful of pictures; they are kept to the end,
    // and never destroyed, since at exit Qt's own pixmap machinery may be gone before them.
    static auto* const rendered = new std::map<std::string, QIcon, std::less<>>;
    if (const auto known = rendered->find(name); known != rendered->end()) {
        return known->second;
    }
    // Rendered here, since trays and window managers take only pixels.
    QSvgRenderer drawing(iconPath(name));
    QIcon result;
    if (drawing.isValid()) {
        for (const int pixels : {16, 22, 24, 32, 48, 64, 128}) {
            result.addPixmap(rasterize(drawing, pixels));
        }
    }
    return rendered->emplace(name, result).first->second;
}

QWidget* applicationIcon(int size) {
    return decorative(new Picture("AppIcon", size));
}

} // namespace Cavuno::Style
