#pragma once

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

// The decisions of the two bottom sheets of the mobile now-playing bar (the
// sliding queue panel and the mini player), kept out of QML so that they are
// tested as tables.
namespace sheets {

// A release at or above this vertical speed (pixels per second) is a fling.
inline constexpr double flingSpeed = 365;

// What the queue panel does when the pointer is let go.
struct PanelRelease
{
    enum Kind { Nothing, Fling, Open, Close };
    Kind kind = Nothing;
    // For a fling: positions per second, positive towards open.
    double velocity = 0;

    bool operator==(const PanelRelease &) const = default;
};

// position: 0 closed .. 1 open; velocityY: pixels per second, positive
// downwards; range: maximum - minimum height (at least 1 where a panel is
// built). Nothing while the position animates, or when an open panel's list
// took the gesture (scrolling enabled); a fling at or above flingSpeed;
// otherwise the nearer end (exactly half open closes).
PanelRelease panelRelease(double position, bool animating, bool scrollingEnabled, double velocityY, double range);

// The panel position after a pointer move of dy pixels (positive downwards),
// within 0 .. 1.
double panelDragged(double position, double dy, double range);

// The panel's minimum height: what the grown view leaves under its blocks,
// never below 0.
double panelMinimumHeight(double available);
// Whether a panel is built for these heights: only when the maximum exceeds
// the minimum by at least one pixel (the drag divides by the difference).
bool panelBuildable(double minimum, double maximum);

// The list offset of the panel's first full opening: the row after the
// current item at the top, (row + 1) x rowExtent where row is the current
// item's row (one more when the mix row stands above it), limited to the
// list's range 0 .. max(0, contentHeight - viewHeight).
double panelJumpOffset(qint64 index, std::optional<qint64> mixOffset, double rowExtent, double contentHeight,
                       double viewHeight);

// Where the mini player goes when a drag ends.
enum class MiniPlayerTarget { Min, Max };

// The speed of a drag that ended: s / updates x 100, where s is +1 when
// height - startHeight x height is less than startHeight, else -1 (the
// product of the two heights, not their difference: for any start above 1 it
// is +1 unless the drag ended below about -1). A drag without updates has an
// infinite speed of that sign. Fewer updates make a quicker drag.
double miniPlayerReleaseSpeed(double startHeight, double height, int updates);

// How far from its end a drag of that speed must carry the sheet, as a
// fraction of the range: 0.2 up to 4, 0.08 up to 9, 0.01 up to 50, else
// 0.005.
double miniPlayerSnapFraction(double speed);

// startHeight: the drag height when the drag began; height: the drag height
// now (it may lie past either limit); updates: the drag's updates. With q the
// height's fraction of the way from the minimum to the maximum (not limited
// to 0 .. 1) and f the snap fraction of the release speed: a drag that began
// above the minimum goes to the maximum when q > 1 - f, one that began at the
// minimum when q > f; otherwise to the minimum.
MiniPlayerTarget miniPlayerRelease(double startHeight, double height, double minimum, double maximum, int updates);

// The fraction from the minimum (0) to the maximum (1), within 0 .. 1; 0
// when the maximum does not exceed the minimum.
double miniPlayerPercentage(double height, double minimum, double maximum);

} // namespace sheets

// The same decisions for QML, as the singleton `SheetRules` of Sonarell.Utils.
class SheetRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static SheetRules *create(QQmlEngine *, QJSEngine *);

    // {kind: "nothing" | "fling" | "open" | "close", velocity}
    Q_INVOKABLE QVariantMap panelRelease(double position, bool animating, bool scrollingEnabled, double velocityY,
                                         double range) const;
    Q_INVOKABLE double panelDragged(double position, double dy, double range) const;
    Q_INVOKABLE double panelMinimumHeight(double available) const;
    Q_INVOKABLE bool panelBuildable(double minimum, double maximum) const;
    // mixOffset: undefined while the mix is off.
    Q_INVOKABLE double panelJumpOffset(double index, const QVariant &mixOffset, double rowExtent,
                                       double contentHeight, double viewHeight) const;
    // true: to the maximum.
    Q_INVOKABLE bool miniPlayerReleaseToMax(double startHeight, double height, double minimum, double maximum,
                                            int updates) const;
    Q_INVOKABLE double miniPlayerPercentage(double height, double minimum, double maximum) const;

private:
    using QObject::QObject;
};
