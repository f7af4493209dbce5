/*
 * Computes which carousel items are in view, where they start and how wide they are, and where a
 * scroll should come to rest. The static functions do the arithmetic from their arguments alone;
 * the object stores one set of inputs and caches their results. A setter that changes an input
 * emits inputChanged, which runs relayout() and then announces the new placements. Scroll offsets
 * and item numbers convert into each other through the first slot's extent, so snapping, targets
 * and resizing agree with the layout.
 */
#include "layouts/src/widgets/carousel/weighted_carousel_layout.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Rounds halves away from zero.
double roundAway(double value)
{
    return std::round(value);
}

// a as a whole number when it is within 1e-10 of one, else as it is.
double snapNearInteger(double a)
{
    const double nearest = roundAway(a);
    return std::abs(a - nearest) < 1e-10 ? nearest : a;
}

// The quantities one layout pass derives from (s, V, weights).
struct Derived
{
    double unit = 0;        // u = V / ΣW
    double first = 0;       // W0 × u
    double maxExtent = 0;   // max(W) × u
    double minExtent = 0;   // min(W) × u
    double shrink = 0;      // the shrink extent within [0, minExtent]
    int maxWeight = 0;
    int lead = 0;           // weights before the first largest one
    int f = 0;              // the first visible item (may be negative)
    double o = 0;           // the part of item f scrolled out of view
    double d = 0;           // what is left of item f in view
};

// Needs inputs that canLayOut() accepted, since it divides by the weight sum and by the first
// slot's extent. For example, V = 900, weights [1, 7, 1] and s = 150 give u = 100, first = 100 and
// lead = 1; a = 1.5 floors to n = 1, so f = 0, o = 50 and d = 50.
Derived derive(double s, double viewport, const QList<int> &weights, double shrinkExtent)
{
    Derived out;
    const int sum = std::accumulate(weights.begin(), weights.end(), 0);
    out.unit = viewport / sum;
    out.first = weights.first() * out.unit;
    out.maxWeight = *std::max_element(weights.begin(), weights.end());
    out.maxExtent = out.maxWeight * out.unit;
    out.minExtent = *std::min_element(weights.begin(), weights.end()) * out.unit;
    out.shrink = std::clamp(shrinkExtent, 0.0, out.minExtent);
    out.lead = int(std::find(weights.begin(), weights.end(), out.maxWeight) - weights.begin());
    const double a = s / out.first;
    const double nearest = roundAway(a);
    // An offset meant as exactly three slots may divide to just under 3. A plain floor would then
    // pick the item before, almost wholly scrolled out, so near-whole quotients are rounded
    // instead.
    const double n = std::abs(a - nearest) < 1e-10 ? nearest : std::floor(a);
    out.f = int(n) - out.lead;
    out.o = s - n * out.first;
    out.d = out.first - out.o;
    return out;
}

} // namespace

WeightedCarouselLayout::WeightedCarouselLayout(QObject *parent)
    : QObject(parent)
{
    // Connected first, so relayout() has finished before handlers attached later to inputChanged
    // run, and they read the new geometry.
    connect(this, &WeightedCarouselLayout::inputChanged, this, &WeightedCarouselLayout::relayout);
}

bool WeightedCarouselLayout::canLayOut(double viewport, const QList<int> &weights, int count)
{
    // Written as a negated comparison so that NaN is refused as well.
    if (!(viewport > 0) || !std::isfinite(viewport) || count <= 0 || weights.isEmpty())
        return false;
    if (std::any_of(weights.begin(), weights.end(), [](int w) { return w < 0; }))
        return false;
    // With no negative weights, a first weight above 0 makes the sum and the largest weight
    // positive too, so derive() has no zero divisor.
    return weights.first() > 0;
}

double WeightedCarouselLayout::firstChildExtent(double viewport, const QList<int> &weights)
{
    if (!canLayOut(viewport, weights, 1))
        return 0;
    return derive(0, viewport, weights, 0).first;
}

std::vector<CarouselPlacement> WeightedCarouselLayout::layout(double s, double viewport, const QList<int> &weights,
                                                              int count, double shrinkExtent)
{
    std::vector<CarouselPlacement> out;
    if (!canLayOut(viewport, weights, count) || !std::isfinite(s))
        return out;
    const Derived g = derive(std::max(0.0, s), viewport, weights, shrinkExtent);
    s = std::max(0.0, s);
    const int weightCount = int(weights.size());

    // The extents of f, f + 1, ... in turn; `before` sums d and the extents
    // of the items after f laid out so far.
    double before = g.d;
    // Must be called in index order, because the case past the weights takes what `before` leaves.
    // Slot k blends from its own weight towards that of slot k - 1 as o grows from 0 to a full
    // first slot. With V = 900, weights [1, 7, 1] and s = 50, f is -1 and d is 50: item 0 gets 700
    // - 300 = 400, item 1 gets 100 + 300 = 400, and item 2 the remaining 50.
    auto extentOf = [&](int i) -> double {
        if (i == g.f)
            return std::max(g.d, g.shrink);
        if (i < g.f)
            return std::max(g.minExtent, g.shrink);
        const int k = i - g.f;
        if (k + 1 <= weightCount) {
            return weights[k] * g.unit
                   + (double(weights[k - 1] - weights[k]) / g.maxWeight) * (g.o / g.first) * g.maxExtent;
        }
        return std::max(viewport - before, g.shrink);
    };

    const int firstIndex = std::max(0, g.f);
    // Item f itself, when it exists, takes its remaining extent d at the
    // leading edge (or keeps the shrink extent and ends at d).
    if (g.f >= 0 && g.f < count) {
        const double extent = extentOf(g.f);
        // When less than the shrink extent is left, the item keeps that extent and slides out past
        // the leading edge: d = 30 with a shrink extent of 80 gives position -50, so it still ends
        // at 30, where the next item starts.
        const double position = g.d > g.shrink ? 0.0 : g.d - g.shrink;
        if (extent > 0)
            out.push_back({g.f, position, extent});
    }
    // The items after f up to the first that reaches the trailing edge.
    const double tolerance = viewport * 1e-12;
    for (int i = g.f + 1; i < count; ++i) {
        const double extent = extentOf(i);
        if (i >= firstIndex && extent > 0)
            out.push_back({i, before, extent});
        // Slots with a negative index are not placed but still take up room. With weights [1, 2,
        // 7, 1], V = 1100 and s = 0, f is -2 and d is 100; slot -1 adds 200, so item 0 starts at
        // 300.
        before += extent;
        // Without the tolerance, a sum that rounding leaves slightly short of the viewport would
        // let in one more item as a sliver.
        if (before >= viewport - tolerance)
            break;
    }
    return out;
}

double WeightedCarouselLayout::maxScroll(double viewport, const QList<int> &weights, int count)
{
    if (!canLayOut(viewport, weights, count))
        return 0;
    return (count - 1) * firstChildExtent(viewport, weights);
}

std::optional<double> WeightedCarouselLayout::itemFromPixels(double pixels, double viewport, const QList<int> &weights)
{
    const double width = firstChildExtent(viewport, weights);
    if (!(width > 0) || !std::isfinite(pixels))
        return std::nullopt;
    // Offsets before the start count as item 0. Snapping removes division error, so an offset made
    // from a whole item reads back as that item.
    return snapNearInteger(std::max(0.0, pixels) / width);
}

double WeightedCarouselLayout::pixelsFromItem(double item, double viewport, const QList<int> &weights)
{
    return item * firstChildExtent(viewport, weights);
}

double WeightedCarouselLayout::snapTarget(double pixels, double velocity, double viewport, const QList<int> &weights,
                                          int count, double tolerance)
{
    const std::optional<double> at = itemFromPixels(pixels, viewport, weights);
    // itemFromPixels() knows no item count, so an empty carousel is caught here; otherwise the
    // final clamp to a maxScroll() of 0 would discard the given offset.
    if (!at || count <= 0)
        return pixels;
    double item = *at;
    if (velocity < -tolerance)
        item -= 0.5;
    else if (velocity > tolerance)
        item += 0.5;
    // With a slot of 100 and pixels = 130 the item is 1.3: at rest it rounds to 1 and the target
    // is 100, while a velocity of 500 makes it 1.8 and the target 200.
    const double target = roundAway(item) * firstChildExtent(viewport, weights);
    return std::clamp(target, 0.0, maxScroll(viewport, weights, count));
}

std::optional<double> WeightedCarouselLayout::itemTarget(int item, double viewport, const QList<int> &weights,
                                                         int count)
{
    if (!canLayOut(viewport, weights, count))
        return std::nullopt;
    return std::clamp(item, 0, count - 1) * firstChildExtent(viewport, weights);
}

WeightedCarouselLayout::Resize WeightedCarouselLayout::pixelsAfterResize(double pixels, double oldViewport,
                                                                         double newViewport,
                                                                         const QList<int> &weights,
                                                                         std::optional<double> cachedItem)
{
    if (oldViewport == newViewport)
        return {pixels, cachedItem};
    double item = 0;
    // At a zero viewport the offset says nothing about the lead item, so the remembered one is
    // used.
    if (!(oldViewport > 0)) {
        item = cachedItem.value_or(0);
    } else {
        item = itemFromPixels(pixels, oldViewport, weights).value_or(cachedItem.value_or(0));
    }
    Resize out;
    // With weights [1, 7, 1], going from 900 to 450 halves the slot from 100 to 50, so offset 250
    // (item 2.5) becomes 125. Going to 0 gives offset 0 and leaves 2.5 to the cache below.
    out.pixels = pixelsFromItem(item, newViewport, weights);
    if (!(newViewport > 0))
        out.cachedItem = item;
    return out;
}

void WeightedCarouselLayout::setScrollOffset(double value)
{
    if (m_scrollOffset == value)
        return;
    m_scrollOffset = value;
    emit inputChanged();
}

void WeightedCarouselLayout::setViewportExtent(double value)
{
    if (m_viewport == value)
        return;
    m_viewport = value;
    emit inputChanged();
}

void WeightedCarouselLayout::setWeights(const QList<int> &value)
{
    if (m_weights == value)
        return;
    m_weights = value;
    emit inputChanged();
}

QVariantList WeightedCarouselLayout::weightList() const
{
    QVariantList out;
    for (int weight : m_weights)
        out << weight;
    return out;
}

// An unusable entry is stored as -1, which canLayOut() refuses, rather than dropped, which would
// move later weights into the wrong slots. Fractions are rounded, so 2.6 counts as 3. The upper
// limit keeps the result within an int.
void WeightedCarouselLayout::setWeightList(const QVariantList &value)
{
    QList<int> weights;
    for (const QVariant &weight : value) {
        bool ok = false;
        const double number = weight.toDouble(&ok);
        // A weight that is not a whole number of at least 0 makes the list
        // unusable: nothing is laid out.
        weights << (ok && std::isfinite(number) && number >= 0 && number <= 1e6 ? int(std::lround(number)) : -1);
    }
    setWeights(weights);
}

void WeightedCarouselLayout::setCount(int value)
{
    if (m_count == value)
        return;
    m_count = value;
    emit inputChanged();
}

void WeightedCarouselLayout::setShrinkExtent(double value)
{
    if (m_shrinkExtent == value)
        return;
    m_shrinkExtent = value;
    emit inputChanged();
}

void WeightedCarouselLayout::relayout()
{
    m_items = layout(m_scrollOffset, m_viewport, m_weights, m_count, m_shrinkExtent);
    const double step = firstChildExtent(m_viewport, m_weights);
    const double max = maxScroll(m_viewport, m_weights, m_count);
    // Compared before the members are overwritten. All cached results are in place before either
    // signal goes out, so a handler of one never sees a half-updated layout.
    const bool extents = step != m_itemStep || max != m_maxScroll;
    m_itemStep = step;
    m_maxScroll = max;
    if (extents)
        emit extentsChanged();
    emit laidOut();
}

QVariantList WeightedCarouselLayout::itemList() const
{
    QVariantList out;
    out.reserve(qsizetype(m_items.size()));
    for (const CarouselPlacement &item : m_items)
        out.append(QVariantMap{{QStringLiteral("index"), item.index},
                               {QStringLiteral("offset"), item.offset},
                               {QStringLiteral("extent"), item.extent}});
    return out;
}

double WeightedCarouselLayout::snap(double pixels, double velocity) const
{
    return snapTarget(pixels, velocity, m_viewport, m_weights, m_count);
}

double WeightedCarouselLayout::targetOf(int item) const
{
    // With nothing to lay out the target is the current offset, so the view stays where it is.
    return itemTarget(item, m_viewport, m_weights, m_count).value_or(m_scrollOffset);
}

double WeightedCarouselLayout::itemAt(double pixels) const
{
    return itemFromPixels(pixels, m_viewport, m_weights).value_or(0);
}

double WeightedCarouselLayout::pixelsFor(double item, double viewport) const
{
    if (!std::isfinite(item))
        return 0;
    return pixelsFromItem(item, viewport, m_weights);
}

int WeightedCarouselLayout::itemSlot(int index, int size) const
{
    if (size <= 0)
        return 0;
    // The remainder in C++ keeps the sign of the index, so size is added before the second one:
    // index -1 in a pool of 5 gives -1, then 4.
    return ((index % size) + size) % size;
}

QVariant WeightedCarouselLayout::placementForSlot(int slot, int size) const
{
    // If two items in view share a slot, the leading one wins: in a pool of 5, items 2 and 7 both
    // map to slot 2. The pool therefore has to span the indexes in view.
    for (const CarouselPlacement &item : m_items) {
        if (itemSlot(item.index, size) == slot)
            return QVariantMap{{QStringLiteral("index"), item.index},
                               {QStringLiteral("offset"), item.offset},
                               {QStringLiteral("extent"), item.extent}};
    }
    return {};
}
