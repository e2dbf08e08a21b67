/*
 * Works out how a picture is zoomed and moved within its view. `scale` enlarges the fitted
 * rectangle about its own centre and `offset` then shifts it; `rect` gives the result. Pinching,
 * panning and refitting propose a new viewport and pass it through `clamped`, which enforces the
 * scale range and the bounds. `following` and `clearing` build on `panned` to keep a point in
 * sight. The methods return new values and leave the current one unchanged.
 */
#include "WimbraKit/Presentation/Viewport.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace WimbraKit {
namespace {

using Base::Point;
using Base::Rect;

// Less than this is the rounding between a fitted picture and its view.
constexpr double roundingSlack = 0.5;
constexpr double negligible = 0.000001;

// Turns a rectangle with negative sides into the same area with positive ones, as the arithmetic
// below expects.
Rect standardized(Rect rect) {
    return {std::min(rect.x, rect.maxX()), std::min(rect.y, rect.maxY()), std::abs(rect.width), std::abs(rect.height)};
}

// Negative distances grow the rectangle, which `clearing` uses.
Rect inset(Rect rect, double dx, double dy) {
    return {rect.x + dx, rect.y + dy, rect.width - 2 * dx, rect.height - 2 * dy};
}

/// `visible` less a margin, which never takes more than a quarter from each side.
Rect innerArea(Rect visible, double margin) {
    visible = standardized(visible);
    return inset(visible, std::min(visible.width / 4, margin), std::min(visible.height / 4, margin));
}

double legalScale(double scale) {
    // With the bounds as first arguments, a scale that is not a number comes out as the lower
    // bound.
    return std::min(Viewport::scaleRange.second, std::max(Viewport::scaleRange.first, scale));
}

/// A rectangle's extent along one axis.
struct Span {
    double min;
    double max;
};

// `low` and `high` bound the position of the picture's near edge; subtracting `centred`, its
// position at offset 0, turns them into offsets. For a fit and a view of 0 to 100 at scale 2, the
// size is 200, the edge may lie from -100 to 0, `centred` is -50, and so the offset runs from -50
// to 50.
double clampedOffset(double offset, double scale, Span fit, Span visible) {
    const double size = (fit.max - fit.min) * scale;
    const bool covers = size >= visible.max - visible.min;
    // A picture that covers the view may not open a gap at either end. A smaller one has to stay
    // inside the view: fitted at 20 to 80, at scale 1.5 in a view of 0 to 100, it is 90 long and
    // its near edge may lie from 0 to 10.
    const double low = covers ? visible.max - size : std::max(visible.min, std::min(visible.max, fit.max) - size);
    const double high = covers ? visible.min : std::min(std::max(fit.min, visible.min), visible.max - size);
    const double centred = (fit.min + fit.max) / 2 - size / 2;
    // An offset within the bounds is returned as it came, so that clamping twice changes nothing.
    const double clamped = std::min(std::max(offset, low - centred), high - centred);
    // A picture that just fills the view must come out exactly centred, whatever the rounding.
    return std::abs(clamped) < negligible ? 0 : clamped;
}

/// The viewport at `scale` whose picture has its top left corner at `corner`.
Viewport placed(double scale, Point corner, Rect fit) {
    // The inverse of `rect`: solves its formula for the offset that puts the corner there.
    return {scale,
            {corner.x + fit.width * scale / 2 - fit.center().x, corner.y + fit.height * scale / 2 - fit.center().y}};
}

} // namespace

Rect Viewport::rect(Rect fit) const {
    fit = standardized(fit);
    const double width = fit.width * scale;
    const double height = fit.height * scale;
    return {fit.center().x + offset.x - width / 2, fit.center().y + offset.y - height / 2, width, height};
}

bool Viewport::canPan(Rect fit, Rect visible) const {
    // An unzoomed picture can still be larger than what is visible, for instance when something
    // covers part of the view.
    return isZoomed() || std::abs(fit.width) - std::abs(visible.width) > roundingSlack ||
           std::abs(fit.height) - std::abs(visible.height) > roundingSlack;
}

Viewport Viewport::clamped(Rect fit, Rect visible) const {
    fit = standardized(fit);
    visible = standardized(visible);
    // The scale is settled first because the bounds of the offset depend on the resulting size.
    const double legal = legalScale(scale);
    return {legal,
            {clampedOffset(offset.x, legal, {fit.x, fit.maxX()}, {visible.x, visible.maxX()}),
             clampedOffset(offset.y, legal, {fit.y, fit.maxY()}, {visible.y, visible.maxY()})}};
}

Viewport Viewport::pinched(double factor, Point point, Rect fit, Rect visible) const {
    fit = standardized(fit);
    const Rect current = rect(fit);
    // An empty picture would divide by zero below. The negated comparison also turns away a factor
    // that is not a number.
    if (current.isEmpty() || !(factor > 0)) {
        return *this;
    }
    const double zoomed = legalScale(factor * scale);
    // At a limit of the range the pinch changes no size, so the picture stays put apart from the
    // clamping.
    if (zoomed == scale) {
        return clamped(fit, visible);
    }
    // Keeps the spot under the fingers in place: its share of the current width is applied to the
    // new one. With a fit of 0 to 100 at scale 1, a pinch by 2 at 25 puts the corner at 25 - 0.25
    // * 200 = -25.
    const Point corner{point.x - (point.x - current.x) / current.width * fit.width * zoomed,
                       point.y - (point.y - current.y) / current.height * fit.height * zoomed};
    return placed(zoomed, corner, fit).clamped(fit, visible);
}

Viewport Viewport::panned(Point by, Rect fit, Rect visible) const {
    // The result may have moved less than `by`, or not at all, which `clearing` has to check for.
    return Viewport{scale, {offset.x + by.x, offset.y + by.y}}.clamped(fit, visible);
}

Viewport Viewport::refitted(Rect from, Rect to, Rect visible) const {
    from = standardized(from);
    to = standardized(to);
    if (!isZoomed() || from.width <= 0 || to.width <= 0) {
        return clamped(to, visible);
    }
    // Keeps the picture's width on screen: at scale 2, going from a fit 300 wide to one of 400
    // gives 1.5, and both are 600 wide. The top left corner is kept too, until clamping moves it.
    const double kept = legalScale(scale * from.width / to.width);
    return kept <= 1 ? Viewport{} : placed(kept, rect(from).origin(), to).clamped(to, visible);
}

Viewport Viewport::following(Point point, double margin, Rect fit, Rect visible) const {
    const Rect inner = innerArea(visible, margin);
    // On either axis at most one of the two terms is not zero, since the inner area keeps at least
    // half the view. With an inner area from 10 to 90, a point at 95 gives -5 and one at 4 gives
    // 6.
    const Point shift{std::min(inner.maxX() - point.x, 0.0) + std::max(inner.x - point.x, 0.0),
                      std::min(inner.maxY() - point.y, 0.0) + std::max(inner.y - point.y, 0.0)};
    const bool isOutside = std::abs(shift.x) > negligible || std::abs(shift.y) > negligible;
    return isOutside ? panned(shift, fit, visible) : *this;
}

Viewport Viewport::clearing(Point point, Rect obstacle, double margin, Rect fit, Rect visible) const {
    // The obstacle grows by the margin, so a point that is merely close to it counts as covered.
    const Rect grown = inset(standardized(obstacle), -margin, -margin);
    const bool isCovered = point.x > grown.x + negligible && point.x < grown.maxX() - negligible &&
                           point.y > grown.y + negligible && point.y < grown.maxY() - negligible;
    if (!isCovered) {
        return *this;
    }

    const Rect inner = innerArea(visible, margin);
    // The way up and the way down out of the obstacle, shorter one first. If it spans 500 to 700
    // and the point is at 550, -50 is tried before 150.
    double shifts[] = {grown.y - point.y, grown.maxY() - point.y};
    if (std::abs(shifts[1]) < std::abs(shifts[0])) {
        std::swap(shifts[0], shifts[1]);
    }
    for (const double shift : shifts) {
        const Viewport moved = panned({0, shift}, fit, visible);
        const bool staysVisible = inner.y <= point.y + shift && point.y + shift <= inner.maxY();
        // Clamping may have cut the move short and left the point covered, so the distance really
        // travelled is compared with the one wanted. If neither way works, the viewport stays as
        // it is.
        if (staysVisible && std::abs(moved.rect(fit).y - rect(fit).y - shift) < roundingSlack) {
            return moved;
        }
    }
    return *this;
}

Rect Viewport::visible(Rect rect, std::span<const Rect> covers) {
    std::list<Rect> lowestFirst;
    for (const Rect& cover : covers) {
        if (!standardized(cover).isEmpty()) {
            lowestFirst.push_back(standardized(cover));
        }
    }
    // The order matters for stacked covers. In a view from 0 to 800, a cover from 500 to 800 first
    // cuts the bottom to 500; one from 450 to 500 then reaches that bottom and cuts it to 450. The
    // other way round, the upper one would be passed over.
    lowestFirst.sort([](const Rect& left, const Rect& right) { return left.maxY() > right.maxY(); });

    rect = standardized(rect);
    for (const Rect& cover : lowestFirst) {
        const bool overlaps = cover.x < rect.maxX() && cover.maxX() > rect.x && cover.y < rect.maxY();
        // A cover that ends more than one unit above the current bottom is ignored, as there is
        // still visible area beneath it.
        if (overlaps && cover.maxY() >= rect.maxY() - 1) {
            // The cut goes across the full width, even for a narrower cover. One that starts above
            // the view leaves a height of zero, not a negative one.
            rect.height = std::max(0.0, cover.y - rect.y);
        }
    }
    return rect;
}

} // namespace WimbraKit
