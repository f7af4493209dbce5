#pragma once

#include "layouts/src/widgets/tappable_text_data.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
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
// the mix is on and after every item while it is off. A list that starts at
// queue index `start` (the mobile bar's collapsed queue) shows the items from
// start on: the mix row stands at mixOffset - start while the mix is on at or
// after start, and last otherwise.
struct QueueRows
{
    qint64 count = 0;                 // queue length
    std::optional<qint64> mixOffset;  // absent: the mix is off
    qint64 start = 0;                 // the queue index of the first row

    qint64 rowCount() const { return std::max<qint64>(0, count - start) + 1; }
    qint64 mixRow() const { return shownMix() ? *mixOffset - start : rowCount() - 1; }
    // The queue index of a row; absent for the mix row and outside the rows.
    std::optional<qint64> queueIndex(qint64 row) const;
    // The row of a queue index (at or after start).
    qint64 row(qint64 queueIndex) const;
    // How many rows the dialog opens scrolled by: the row of the current item.
    qint64 initialScrollRows(qint64 index) const { return row(index); }
    // The same rows counted from the start, as a list from queue index 0
    // over the items from start on (the mix kept only where it is shown).
    QueueRows local() const;

private:
    bool shownMix() const { return mixOffset && *mixOffset >= start; }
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

// The artist line of a page of the now-playing screen: one tappable segment
// per subtitle entry (a blank entry, or an empty list, shows "Unknown
// Artist") separated by ", ", then " • " and each description entry as plain
// text. No line at all (no segment) when the subtitle joined by ", " and
// every description entry are empty.
TappableTextData screenArtistText(const QStringList &subtitle, const QStringList &description);

// The background gradient's four colours: the palette's colours of relative
// luminance below 0.5 (exactly 0.5 is light), c0 .. c(n-1) in palette order,
// give black x4 for none, c0 x4 for one, and c(n-1), c0, c(n-2) (c(n-1) below
// four), c1 (c0 at exactly two) otherwise. Invalid colours are skipped.
std::array<QColor, 4> backgroundColors(const QList<QColor> &palette);

// The backgrounds of the now-playing screen: the gradient, the cover's
// colour, the program's pictures, then the user's.
int carouselItemCount(int assets, int files);
// A stored or stepped carousel index as the page it shows: the non-negative
// remainder modulo count (0 when there is no page).
int carouselPage(qint64 index, int count);
// What page a (0 .. count - 1) of the background carousel shows.
struct CarouselPage
{
    enum Kind { Gradient, Colour, Asset, File, Empty };
    Kind kind = Empty;
    // The picture's position among the assets or the files.
    int position = 0;

    bool operator==(const CarouselPage &) const = default;
};
CarouselPage carouselPageOf(int page, int assets, int files);

// The control panel's texts: rate, pitch and pre-amplification with two
// decimals ("1.05", "0.00"), the volume rounded without decimals ("100");
// a value that is not a number shows "NaN".
QString decimalField(double value);
QString volumeField(double value);

// A control panel field, with what may be typed into it and the values it
// applies.
struct PanelField
{
    double minimum = 0;
    double maximum = 0;
    // The value an empty or unreadable text applies.
    double fallback = 0;
    bool decimals = true;
    bool negative = false;

    // The typed text with every character the field does not take dropped:
    // the digits, and the point where decimals are taken, and one leading
    // minus (also "−") where negative values are.
    QString filter(const QString &text) const;
    // The value the text applies on commit: the number it reads as, or the
    // fallback when it is empty or no number; none when that is outside
    // minimum .. maximum.
    std::optional<double> commit(const QString &text) const;

    static PanelField speed();
    static PanelField pitch();
    static PanelField volumeBoost();
    static PanelField preamp();
};

// The crossfade duration after one wheel step, in milliseconds: one second
// more (up) or less (down), within 2 .. 30 s. Off (0) becomes 2 s either way,
// which turns crossfading on: the wheel never turns it off.
qint64 crossfadeAfterWheel(qint64 milliseconds, bool up);
// The crossfade row's label: the caption, a blank, and "(Ns)" with the whole
// seconds when there is a crossfade.
QString crossfadeLabel(const QString &caption, qint64 milliseconds);
// The crossfade slider's labels: "2s" at 2, "30s" at 30, nothing elsewhere.
QString crossfadeSliderLabel(double seconds);
// The ReplayGain chip's next mode: off (0) -> track (1) -> album (2) -> off.
int nextReplayGain(int mode);

// Whether a tap at timestampMs toggles full screen: when the previous tap
// came less than 200 ms before it. Every tap restarts the 200 ms.
class DoubleTapRule
{
public:
    static constexpr qint64 interval = 200;
    bool tap(qint64 timestampMs);
    void reset() { m_last.reset(); }

private:
    std::optional<qint64> m_last;
};

} // namespace nowplaying
