#pragma once

#include <QLayout>

#include <optional>
#include <vector>

// The layout behind rows and columns. Main thread only.
//
// Unlike Qt's box layout it gives every child its natural size unless the child asks to expand,
// and measures heights at the widths it really hands out, so wrapped text is never cut off.
namespace Cavuno::Style {

enum class Align { leading, center, trailing };

struct Padding {
    Padding(int all = 0) : Padding(all, all) {}
    Padding(int horizontal, int vertical) : Padding(horizontal, vertical, horizontal, vertical) {}
    Padding(int left, int top, int right, int bottom) : margins(left, top, right, bottom) {}

    QMargins margins;
};

class StackLayout : public QLayout {
public:
    StackLayout(Qt::Orientation axis, Align align, Align justify);
    ~StackLayout() override;

    [[nodiscard]] Qt::Orientation axis() const { return axis_; }
    [[nodiscard]] Align align() const { return align_; }

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    void invalidate() override;

private:
    struct Cell {
        QLayoutItem* item;
        int width = 0;
        int height = 0;
    };

    [[nodiscard]] std::vector<Cell> visibleCells() const;
    [[nodiscard]] std::vector<Cell> measure(int contentWidth) const;
    [[nodiscard]] QSize enclose(const std::vector<Cell>& cells) const;
    [[nodiscard]] QSize enclose(QSize (QLayoutItem::*size)() const) const;
    void shareWidth(std::vector<Cell>& cells, int contentWidth) const;
    void shareHeight(std::vector<Cell>& cells, int contentHeight) const;
    [[nodiscard]] int gaps(const std::vector<Cell>& cells) const;

    Qt::Orientation axis_;
    Align align_;
    Align justify_;
    std::vector<QLayoutItem*> items_;
    /// Kept until the layout is invalidated, as Qt's own layouts keep theirs: a change anywhere inside a child leads to
    /// that. Each measure asks every child, whose widget asks its own layout in turn: uncached, a long list was walked
    /// through whole many times over at each level above it, for every change of the list.
    mutable std::optional<Qt::Orientations> expanding_;
};

} // namespace Cavuno::Style
