#pragma once

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// Where a menu opens: distances from the view's left, top, right and bottom
// edges. Callers pass (anchor x, anchor y, view width, view height), which
// puts the menu's top-left corner at the anchor.
struct MenuPosition
{
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
};

namespace PopupMenuGeometry {

// The screen margin every menu keeps.
inline constexpr qreal screenMargin = 8;

// The top-left corner of a desktop menu of the given size opened at a
// position in a view of the given size and insets: at the anchor, flipped to
// end there for right-to-left text or an anchor nearer the right edge, and
// pushed inside the sub-screen nearest to the anchor (the view split by the
// rectangles to avoid) with 8 pixels to spare.
QPointF fit(const MenuPosition &position, const QSizeF &view, const QMarginsF &insets, const QSizeF &menu,
            bool rightToLeft = false, const QList<QRectF> &avoid = {});

// The sub-screens of a view split by the rectangles to avoid (display
// features such as a hinge); the whole view when there are none.
QList<QRectF> subScreens(const QRectF &view, const QList<QRectF> &avoid);

// The mobile menu sheet's sizes as fractions of the height available to it:
// r = (56·n + bottomInset) / (viewHeight − 48 under Material 3, else − 0);
// initial and smallest min(r, 0.5), largest min(r, 0.8). A view no taller
// than the drag handle counts as full (r = 1).
struct SheetExtents
{
    qreal initial = 0;
    qreal minimum = 0;
    qreal maximum = 0;
};
SheetExtents sheetExtents(int entries, qreal bottomInset, qreal viewHeight, bool material3);

// The part of the opening animation (0 to 1) over which menu entry i of n
// fades in: from (i + 1)·u to min((i + 1)·u + 1.5·u, 1), u = 1 / (n + 1.5).
std::pair<qreal, qreal> entryInterval(int index, int count);

} // namespace PopupMenuGeometry

// The menu geometry for QML, the singleton `PopupMenuLayout`.
class PopupMenuLayout : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static PopupMenuLayout *create(QQmlEngine *, QJSEngine *);

    // position: {left, top, right, bottom}; insets: {left, top, right,
    // bottom} or nothing. Returns the menu's top-left corner.
    Q_INVOKABLE QPointF fit(const QVariantMap &position, const QSizeF &view, const QVariantMap &insets,
                            const QSizeF &menu, bool rightToLeft = false) const;
    // {initial, minimum, maximum}.
    Q_INVOKABLE QVariantMap sheetExtents(int entries, qreal bottomInset, qreal viewHeight, bool material3) const;
    // {start, end}.
    Q_INVOKABLE QVariantMap entryInterval(int index, int count) const;

private:
    PopupMenuLayout() = default;
};
