#pragma once

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>
#include <vector>

// One item of a weighted carousel in view: its index, where it starts in the
// viewport (0 is the viewport's leading edge) and its extent along the axis.
struct CarouselPlacement
{
    int index = 0;
    double offset = 0;
    double extent = 0;

    bool operator==(const CarouselPlacement &) const = default;
};

// The geometry of a carousel whose items in view share the viewport by
// integer weights. With [1, 7, 1] the viewport is cut into nine units: the
// lead item fills seven, the next one one unit after it, and the unit before
// it belongs to the previous item; while the strip scrolls by one unit the
// lead item shrinks into the leading slot and its successor grows into the
// lead. Item i leads at scroll offset i × the first slot's extent.
//
// Everything is a pure function of the scroll offset s, the viewport extent
// V, the weights, the item count and the shrink extent. A viewport of no
// extent, no items, no weights, or a first slot of no extent lays out
// nothing (no division by zero); the item in the lead is then kept by the
// view (see pixelsAfterResize).
class WeightedCarouselLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY inputChanged FINAL)
    Q_PROPERTY(double viewportExtent READ viewportExtent WRITE setViewportExtent NOTIFY inputChanged FINAL)
    // Whole numbers; a JavaScript array of numbers is taken as they are.
    Q_PROPERTY(QVariantList weights READ weightList WRITE setWeightList NOTIFY inputChanged FINAL)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY inputChanged FINAL)
    Q_PROPERTY(double shrinkExtent READ shrinkExtent WRITE setShrinkExtent NOTIFY inputChanged FINAL)
    // The items in view: [{index, offset, extent}], leading first.
    Q_PROPERTY(QVariantList items READ itemList NOTIFY laidOut FINAL)
    // The extent of the first weight's slot: the scroll distance per item.
    Q_PROPERTY(double itemStep READ itemStep NOTIFY extentsChanged FINAL)
    Q_PROPERTY(double maxScrollExtent READ maxScrollExtent NOTIFY extentsChanged FINAL)

public:
    explicit WeightedCarouselLayout(QObject *parent = nullptr);

    // Whether anything can be laid out: V > 0, items and weights, every
    // weight at least 0, a first weight and a weight sum above 0.
    static bool canLayOut(double viewport, const QList<int> &weights, int count);
    // The first slot's extent V × W0 / ΣW; 0 when nothing can be laid out.
    static double firstChildExtent(double viewport, const QList<int> &weights);
    // The items in view at scroll offset s, leading first; items of no
    // extent are left out. Empty when nothing can be laid out.
    static std::vector<CarouselPlacement> layout(double s, double viewport, const QList<int> &weights, int count,
                                                 double shrinkExtent = 0);
    // (count − 1) × the first slot's extent: the last item can reach the
    // lead; 0 when nothing can be laid out.
    static double maxScroll(double viewport, const QList<int> &weights, int count);
    // The (possibly fractional) item in the lead at pixels; none when nothing
    // can be laid out.
    static std::optional<double> itemFromPixels(double pixels, double viewport, const QList<int> &weights);
    // The scroll offset that puts item in the lead (0 when nothing can be
    // laid out).
    static double pixelsFromItem(double item, double viewport, const QList<int> &weights);
    // Where a drag or fling at pixels with velocity ends: the nearest item,
    // or half an item further in the direction of a velocity beyond the
    // tolerance, so that one fling moves at most one item; within
    // [0, maxScroll]. pixels as given when nothing can be laid out.
    static double snapTarget(double pixels, double velocity, double viewport, const QList<int> &weights, int count,
                             double tolerance = 20);
    // The offset of item `item`, clamped to the items; none for no items or
    // nothing to lay out.
    static std::optional<double> itemTarget(int item, double viewport, const QList<int> &weights, int count);

    // The scroll offset after the viewport changed from oldViewport to
    // newViewport: the same (possibly fractional) item stays in the lead.
    // While the viewport is 0 the item is remembered in `cachedItem` and
    // restored when it grows again.
    struct Resize
    {
        double pixels = 0;
        std::optional<double> cachedItem;
    };
    static Resize pixelsAfterResize(double pixels, double oldViewport, double newViewport, const QList<int> &weights,
                                    std::optional<double> cachedItem);

    double scrollOffset() const { return m_scrollOffset; }
    void setScrollOffset(double value);
    double viewportExtent() const { return m_viewport; }
    void setViewportExtent(double value);
    const QList<int> &weights() const { return m_weights; }
    void setWeights(const QList<int> &value);
    QVariantList weightList() const;
    void setWeightList(const QVariantList &value);
    int count() const { return m_count; }
    void setCount(int value);
    double shrinkExtent() const { return m_shrinkExtent; }
    void setShrinkExtent(double value);

    QVariantList itemList() const;
    double itemStep() const { return m_itemStep; }
    double maxScrollExtent() const { return m_maxScroll; }

    // QML's forms of the functions above for the view's state.
    Q_INVOKABLE double snap(double pixels, double velocity) const;
    Q_INVOKABLE double targetOf(int item) const;
    Q_INVOKABLE double itemAt(double pixels) const;
    // The scroll offset that puts item in the lead at that viewport extent.
    Q_INVOKABLE double pixelsFor(double item, double viewport) const;
    // The slot item `index` takes in a pool of `size` views: index mod size.
    Q_INVOKABLE int itemSlot(int index, int size) const;
    // The placement of the item at `slot` of a pool of `size`, or null.
    Q_INVOKABLE QVariant placementForSlot(int slot, int size) const;

signals:
    void inputChanged();
    void laidOut();
    // itemStep or maxScrollExtent changed (a scroll alone changes neither).
    void extentsChanged();

private:
    void relayout();

    double m_scrollOffset = 0;
    double m_viewport = 0;
    QList<int> m_weights;
    int m_count = 0;
    double m_shrinkExtent = 0;
    std::vector<CarouselPlacement> m_items;
    double m_itemStep = 0;
    double m_maxScroll = 0;
};
