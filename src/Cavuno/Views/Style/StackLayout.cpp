/*
 * Measures and places the children of a row or column. setGeometry settles widths first, then asks
 * for heights at those widths, then shares out spare or lacking height, and finally places each
 * cell along the axis. The size queries use the same cells and the same enclosing step, so what is
 * promised to the parent matches what is laid out. Cells are temporary and rebuilt for each pass;
 * the items and the cached expanding directions are what lasts, and every change of the items must
 * go through invalidate.
 */
#include "Cavuno/Views/Style/StackLayout.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace Cavuno::Style {
namespace {

/// One child's length, and how far it may go while a surplus or a shortfall is shared out.
struct Share {
    // Points into a Cell of the caller's vector, which must not grow while shares exist.
    int* length;
    int limit;
};

/// Moves the lengths towards their limits by `amount` in all, as evenly as the limits allow.
void shareOut(std::vector<Share> shares, int amount) {
    const auto room = [](const Share& share) { return std::abs(share.limit - *share.length); };
    // Those with the least room go first, so that what they cannot take is spread over the rest.
    // With rooms of 10, 50 and 100 and an amount of 90, they take 10, 40 and 40.
    std::sort(shares.begin(), shares.end(), [&](const Share& a, const Share& b) { return room(a) < room(b); });
    int waiting = static_cast<int>(shares.size());
    for (const Share& share : shares) {
        // Dividing what is left by those still waiting loses nothing to rounding: 10 among three
        // gives 3, 3 and 4. An amount beyond all the room stays unspent.
        const int step = std::min(room(share), amount / waiting--);
        *share.length += share.limit > *share.length ? step : -step;
        amount -= step;
    }
}

int offset(Align align, int room) {
    // Content that is too large starts at the leading edge and runs over at the trailing one,
    // whatever the alignment.
    room = std::max(room, 0);
    switch (align) {
    case Align::leading: return 0;
    case Align::center: return room / 2;
    case Align::trailing: return room;
    }
    return 0;
}

bool expands(const QLayoutItem& item, Qt::Orientation direction) {
    // To Qt, a widget that ignores its natural width merely may grow.
    const bool hasNoWidth = item.widget() && item.widget()->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored;
    return item.expandingDirections().testFlag(direction) || (direction == Qt::Horizontal && hasNoWidth);
}

} // namespace

StackLayout::StackLayout(Qt::Orientation axis, Align align, Align justify)
    : axis_(axis), align_(align), justify_(justify) {}

StackLayout::~StackLayout() {
    // The layout owns its items, but not the widgets behind them.
    qDeleteAll(items_);
}

void StackLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

int StackLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* StackLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

// The caller owns the returned item. An index out of range gives null, which loops that empty the
// layout rely on.
QLayoutItem* StackLayout::takeAt(int index) {
    QLayoutItem* item = itemAt(index);
    std::erase(items_, item);
    invalidate();
    return item;
}

QSize StackLayout::sizeHint() const {
    const int width = enclose(&QLayoutItem::sizeHint).width();
    // The height is asked for at the natural width instead of summed from the children's hints,
    // which may assume another width.
    return {width, heightForWidth(width)};
}

QSize StackLayout::minimumSize() const {
    return enclose(&QLayoutItem::minimumSize);
}

Qt::Orientations StackLayout::expandingDirections() const {
    if (!expanding_) {
        Qt::Orientations directions;
        for (const Cell& cell : visibleCells()) {
            directions |= cell.item->expandingDirections();
        }
        expanding_ = directions;
    }
    return *expanding_;
}

bool StackLayout::hasHeightForWidth() const {
    return true;
}

int StackLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // The margins come off before measuring because enclose adds them back.
    return enclose(measure(width - margins.left() - margins.right())).height();
}

void StackLayout::setGeometry(const QRect& rect) {
    // contentsRect() is worked out from the rectangle stored here, so this comes first.
    QLayout::setGeometry(rect);
    const QRect content = contentsRect();
    std::vector<Cell> cells = measure(content.width());
    shareHeight(cells, content.height());

    // Both sizes include the margins, so the difference is what no child took. In a row 300 wide
    // without margins, children of 100 and 80 with a spacing of 8 leave 112, and `center` starts
    // them at 56.
    const QSize room = rect.size() - enclose(cells);
    const bool isRow = axis_ == Qt::Horizontal;
    int along = offset(justify_, isRow ? room.width() : room.height());
    for (const Cell& cell : cells) {
        const QPoint origin = isRow ? QPoint(along, offset(align_, content.height() - cell.height))
                                    : QPoint(offset(align_, content.width() - cell.width), along);
        cell.item->setGeometry({content.topLeft() + origin, QSize(cell.width, cell.height)});
        along += (isRow ? cell.width : cell.height) + spacing();
    }
}

void StackLayout::invalidate() {
    expanding_.reset();
    QLayout::invalidate();
}

std::vector<StackLayout::Cell> StackLayout::visibleCells() const {
    std::vector<Cell> cells;
    for (QLayoutItem* item : items_) {
        // Hidden widgets count as empty; left out here, they take up no spacing either.
        if (!item->isEmpty()) {
            cells.push_back({item});
        }
    }
    return cells;
}

std::vector<StackLayout::Cell> StackLayout::measure(int contentWidth) const {
    std::vector<Cell> cells = visibleCells();
    // Widths must be final before heights are asked for, as wrapped text grows taller when it is
    // narrower.
    shareWidth(cells, contentWidth);
    for (Cell& cell : cells) {
        const QLayoutItem& item = *cell.item;
        cell.height = item.hasHeightForWidth() ? item.heightForWidth(cell.width) : item.sizeHint().height();
    }
    return cells;
}

// Children of 100 by 20 and 60 by 30 with a spacing of 8 make a row of 168 by 30 or a column of
// 100 by 58, plus margins.
QSize StackLayout::enclose(const std::vector<Cell>& cells) const {
    QSize sum(gaps(cells), gaps(cells));
    QSize largest(0, 0);
    for (const Cell& cell : cells) {
        sum += QSize(cell.width, cell.height);
        largest = largest.expandedTo({cell.width, cell.height});
    }
    const QSize content =
        axis_ == Qt::Horizontal ? QSize(sum.width(), largest.height()) : QSize(largest.width(), sum.height());
    return content.grownBy(contentsMargins());
}

QSize StackLayout::enclose(QSize (QLayoutItem::*size)() const) const {
    std::vector<Cell> cells = visibleCells();
    for (Cell& cell : cells) {
        // A hint may be below the minimum, as a spacer's is, which hints at 0.
        const QSize measured = (cell.item->*size)().expandedTo(cell.item->minimumSize());
        cell.width = measured.width();
        cell.height = measured.height();
    }
    return enclose(cells);
}

void StackLayout::shareWidth(std::vector<Cell>& cells, int contentWidth) const {
    if (axis_ == Qt::Vertical) {
        for (Cell& cell : cells) {
            const QLayoutItem& item = *cell.item;
            const QSize wanted = expands(item, Qt::Horizontal) ? item.maximumSize() : item.sizeHint();
            // The minimum wins over the width on offer, so a child may stick out of a narrow
            // column.
            cell.width = std::max(item.minimumSize().width(), std::min(wanted.width(), contentWidth));
        }
        return;
    }

    int surplus = contentWidth - gaps(cells);
    for (Cell& cell : cells) {
        cell.width = std::max(cell.item->sizeHint().width(), cell.item->minimumSize().width());
        surplus -= cell.width;
    }
    std::vector<Share> shares;
    for (Cell& cell : cells) {
        // A shortfall is borne by all children down to their minimums, a surplus only by those
        // that expand. At a width of 150 with a spacing of 8, hints of 100 and 80 lack 38; with
        // minimums of 90 and 20 they become 90 and 52.
        if (surplus < 0) {
            shares.push_back({&cell.width, cell.item->minimumSize().width()});
        } else if (expands(*cell.item, Qt::Horizontal)) {
            shares.push_back({&cell.width, cell.item->maximumSize().width()});
        }
    }
    shareOut(std::move(shares), std::abs(surplus));
}

void StackLayout::shareHeight(std::vector<Cell>& cells, int contentHeight) const {
    int surplus = contentHeight - gaps(cells);
    for (const Cell& cell : cells) {
        surplus -= cell.height;
    }
    // Only children that expand give way when room is short: the others would lose text.
    std::vector<Share> shares;
    for (Cell& cell : cells) {
        if (!expands(*cell.item, Qt::Vertical)) {
            continue;
        }
        // Height is across a row, so each expanding child gets all of it and there is nothing to
        // share out.
        if (axis_ == Qt::Horizontal) {
            cell.height = contentHeight;
        } else {
            const QSize limit = surplus < 0 ? cell.item->minimumSize() : cell.item->maximumSize();
            shares.push_back({&cell.height, limit.height()});
        }
    }
    shareOut(std::move(shares), std::abs(surplus));
}

int StackLayout::gaps(const std::vector<Cell>& cells) const {
    // Without the check, an empty stack would come out one spacing too small.
    return cells.empty() ? 0 : spacing() * static_cast<int>(cells.size() - 1);
}

} // namespace Cavuno::Style
