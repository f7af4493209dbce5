#pragma once

#include "layouts/src/widgets/tappable_text_data.h"

#include <QString>
#include <QStringList>

#include <optional>

// The small rules of the now-playing views, kept out of QML so that they are
// tested as tables.
namespace nowplaying {

// The bar's height: desktop 94 under Material 3, 84 under Material 2;
// mobile 64. The tablet layout, or the desktop without a known design
// generation, throws NotImplementedError.
double barHeight(bool desktop, bool mobile, int materialStandard);

// The volume after one wheel step over a volume slider of 0..100. Within
// 0..100: plus or minus 5, clamped. A boosted volume (above 100): a step up
// leaves it as it is, a step down sets 100. Not a number: 100 going up, 95
// down.
double volumeAfterWheel(double volume, bool up);

// The Material icon of the mute button: "volume_off" at exactly 0,
// "volume_down" above 0 and below 50, "volume_up" from 50 and for NaN.
QString volumeIcon(double volume);

// The seek target of a slider value: the nearest whole millisecond, halves
// away from zero; 0 for a value that is not finite or negative.
qint64 seekTarget(double value);

// The next loop mode of the repeat button: off (0) -> one (1) -> all (2) -> off.
int nextLoop(int loop);

// A duration as text: "mm:ss" below an hour, "hh:mm:ss" below a day, then
// "ddd:hh:mm:ss"; a negative duration counts as 0.
QString durationLabel(qint64 milliseconds);

// The distance of a queue row from the current item: "+1", "-1", "0".
QString distanceText(qint64 queueIndex, qint64 current);

// The artists of a queue item as a tappable text: one segment per subtitle
// entry, joined by ", ", each opening the artist of that entry unchanged
// ({kind: "artist", artist}); a blank entry shows "Unknown Artist". An empty
// list gives no segment, or with emptyAsUnknown one "Unknown Artist" segment
// whose artist is the empty text.
TappableTextData artistText(const QStringList &subtitle, bool emptyAsUnknown);

// The queue dialog's rows: the queue plus one mix row, at row mixOffset while
// the mix is on and after every item while it is off.
struct QueueRows
{
    qint64 count = 0;                 // queue length
    std::optional<qint64> mixOffset;  // absent: the mix is off

    qint64 rowCount() const { return count + 1; }
    qint64 mixRow() const { return mixOffset ? *mixOffset : count; }
    // The queue index of a row; absent for the mix row and outside the rows.
    std::optional<qint64> queueIndex(qint64 row) const;
    // The row of a queue index.
    qint64 row(qint64 queueIndex) const;
    // How many rows the dialog opens scrolled by: the row of the current item.
    qint64 initialScrollRows(qint64 index) const { return row(index); }
};

// One reorder of the queue: MediaPlayer::move's insert-before positions and,
// while the mix is on, the side of the mix the item must end on.
struct QueueMove
{
    qint64 from = 0;
    qint64 to = 0;
    std::optional<bool> intoMix;

    bool operator==(const QueueMove &) const = default;
};

// The reorder of a drop given in insert-before rows (the item goes before the
// row `to` as the rows stood before the drop): nothing when from equals to,
// when from is the mix row or outside the rows; with the mix off the rows
// are the queue positions; with it on at m, a row above m keeps its number
// and one below it loses one. Alone, (from, to) cannot tell the two sides of
// the mix row apart: the side is that of the rows above and below `to`.
std::optional<QueueMove> reorderRows(const QueueRows &rows, qint64 from, qint64 to);

// The reorder of a drop as the list reports it: `finalRow` is the row the item
// stands at after the drop. Moving down, the insert-before row is finalRow + 1.
// The item ends below the mix row when finalRow is below where the mix row
// stands once the item has left its place.
std::optional<QueueMove> reorderDrop(const QueueRows &rows, qint64 from, qint64 finalRow);

} // namespace nowplaying
