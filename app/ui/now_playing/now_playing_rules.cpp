/*
 * Holds the arithmetic and text rules behind the now-playing controls, as plain functions and
 * small value types. The queue part translates between list rows, one of which may be a mix row
 * that is no queue item, and indexes in the queue. reorderDrop() turns a final row into an
 * insert-before row for reorderRows(), and both first rebase a list that starts later in the queue
 * to zero, then shift the answer back. A panel field filters the text while it is typed and checks
 * its range on commit. DoubleTapRule is the one piece that changes its own state between calls.
 */
#include "app/ui/now_playing/now_playing_rules.h"

#include "app/mappers/track_mappers.h"
#include "app/utils/window/rendering.h"
#include "layouts/src/theme/theme_extensions.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nowplaying {

double barHeight(bool desktop, bool mobile, int materialStandard)
{
    // Mobile is tested first and wins whatever the other arguments say. A desktop with a standard
    // other than 2 or 3 reaches the throw, as does a layout that is neither.
    if (mobile)
        return 64;
    if (desktop && materialStandard == 3)
        return 94;
    if (desktop && materialStandard == 2)
        return 84;
    throw NotImplementedError("The now-playing bar has no height for this layout.");
}

TappableTextData artistText(const QStringList &subtitle, bool emptyAsUnknown)
{
    static const QString unknown = QStringLiteral("Unknown Artist");
    TappableTextData text;
    text.separator = QStringLiteral(", ");
    QStringList entries = subtitle;
    // One empty entry makes the loop below emit a single "Unknown Artist"; without the flag an
    // empty list gives no segments.
    if (entries.isEmpty() && emptyAsUnknown)
        entries.append(QString());
    // A blank entry shows the placeholder, but its link is still made from the raw entry. Trimming
    // serves only the test, so other names keep their spaces.
    for (const QString &entry : std::as_const(entries))
        text.segments.append({entry.trimmed().isEmpty() ? unknown : entry, TrackMappers::artistLink(entry)});
    return text;
}

double volumeAfterWheel(double volume, bool up)
{
    // NaN would pass through the clamp below, so it is handled first, as if the volume were 100.
    if (std::isnan(volume))
        return up ? 100.0 : 95.0;
    // A boosted volume is not raised by the wheel, and one notch down drops it straight to 100:
    // 150 becomes 100, not 145.
    if (volume > 100.0)
        return up ? volume : 100.0;
    return std::clamp(volume + (up ? 5.0 : -5.0), 0.0, 100.0);
}

QString volumeIcon(double volume)
{
    if (volume == 0.0)
        return QStringLiteral("volume_off");
    if (volume > 0.0 && volume < 50.0)
        return QStringLiteral("volume_down");
    // Reached from 50 upwards, and also by NaN or a negative volume, which fail both tests above.
    return QStringLiteral("volume_up");
}

qint64 seekTarget(double value)
{
    // Converting a non-finite double to an integer is undefined, so such values are caught before
    // the cast.
    if (!std::isfinite(value) || value <= 0.0)
        return 0;
    return qint64(std::round(value));
}

int nextLoop(int loop)
{
    switch (loop) {
    case 0:
        return 1;
    case 1:
        return 2;
    // Ends the cycle 0, 1, 2, 0; an unknown mode also starts again at 0.
    default:
        return 0;
    }
}

QString durationLabel(qint64 milliseconds)
{
    // Negative durations count as 0 and part seconds are cut off: 3725000 ms is 3725 s, shown as
    // "01:02:05".
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QString minutesSeconds = two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
    if (seconds < 3600)
        return minutesSeconds;
    const QString hours = two(seconds / 3600 % 24) + QLatin1Char(':') + minutesSeconds;
    if (seconds < 86400)
        return hours;
    // Days get three digits in front of the hours, which were taken modulo 24: 90061 s gives
    // "001:01:01:01".
    return QStringLiteral("%1").arg(seconds / 86400, 3, 10, QLatin1Char('0')) + QLatin1Char(':') + hours;
}

QString distanceText(qint64 queueIndex, qint64 current)
{
    const qint64 distance = queueIndex - current;
    // Only a positive distance needs its sign added: from current 3, index 5 gives "+2" and index
    // 1 gives "-2".
    return distance > 0 ? QStringLiteral("+%1").arg(distance) : QString::number(distance);
}

std::optional<qint64> QueueRows::queueIndex(qint64 row) const
{
    if (row < 0 || row >= rowCount() || row == mixRow())
        return std::nullopt;
    // Rows below the mix row are one further down than their items. With start 10 and the mix row
    // at 2, row 1 is index 11 and row 3 is index 12.
    return start + (row < mixRow() ? row : row - 1);
}

qint64 QueueRows::row(qint64 queueIndex) const
{
    // The inverse of queueIndex(): with start 10 and mixOffset 12, index 12 lies on row 3. The
    // range is not checked here.
    return queueIndex - start + (shownMix() && queueIndex >= *mixOffset ? 1 : 0);
}

// Renumbers the queue so that the item at start becomes 0. The count shrinks by start, so 50 items
// from start 10 leave 40, and a mix offset of 12 becomes 2.
QueueRows QueueRows::local() const
{
    std::optional<qint64> mix;
    if (shownMix())
        mix = *mixOffset - start;
    return QueueRows{std::max<qint64>(0, count - start), mix, 0};
}

namespace {

std::optional<QueueMove> shifted(std::optional<QueueMove> move, qint64 start)
{
    if (move) {
        move->from += start;
        move->to += start;
    }
    return move;
}

} // namespace

std::optional<QueueMove> reorderRows(const QueueRows &rows, qint64 from, qint64 to)
{
    // Recurses once at most, since local() has start 0.
    if (rows.start != 0)
        return shifted(reorderRows(rows.local(), from, to), rows.start);
    // The target is an insert-before row, so rowCount() itself is valid and means the end; as a
    // source it is not.
    if (from == to || from < 0 || from >= rows.rowCount() || to < 0 || to > rows.rowCount())
        return std::nullopt;
    if (!rows.mixOffset) {
        if (from == rows.count)
            return std::nullopt;
        // Without a mix the target is capped at the item count, and the empty third value says
        // that no side of a mix applies.
        return QueueMove{from, std::min(to, rows.count), std::nullopt};
    }
    // With the mix row at 2, moving row 0 before row 2 or before row 3 gives queue target 2 both
    // times; only the last flag tells above the mix row from inside the mix.
    const qint64 m = *rows.mixOffset;
    if (from == m)
        return std::nullopt;
    // Insert-before row m puts the item right above the mix row.
    return QueueMove{m < from ? from - 1 : from, m < to ? to - 1 : to, to > m};
}

std::optional<QueueMove> reorderDrop(const QueueRows &rows, qint64 from, qint64 finalRow)
{
    if (rows.start != 0)
        return shifted(reorderDrop(rows.local(), from, finalRow), rows.start);
    if (from == finalRow || from < 0 || from >= rows.rowCount() || finalRow < 0 || finalRow >= rows.rowCount())
        return std::nullopt;
    if (from == rows.mixRow())
        return std::nullopt;
    // Moving down, the item's own row closes up behind it, so it must be inserted before the row
    // after its final one: from 0 to final row 3 means before row 4.
    const qint64 to = finalRow > from ? finalRow + 1 : finalRow;
    std::optional<QueueMove> move = reorderRows(rows, from, to);
    if (move && rows.mixOffset) {
        // An item taken from above pulls the mix row up by one. With the mix row at 2 and the item
        // from row 0, final row 1 is still above the mix and final row 2 is in it.
        const qint64 mixRowAfterLeaving = rows.mixRow() - (from < rows.mixRow() ? 1 : 0);
        move->intoMix = finalRow > mixRowAfterLeaving;
    }
    return move;
}

TappableTextData screenArtistText(const QStringList &subtitle, const QStringList &description)
{
    QStringList pieces;
    pieces << subtitle.join(QStringLiteral(", "));
    pieces << description;
    // An empty subtitle joins to one empty piece, so this catches nothing to show at all. With a
    // description present, an empty subtitle still yields "Unknown Artist".
    if (std::all_of(pieces.begin(), pieces.end(), [](const QString &piece) { return piece.isEmpty(); }))
        return {};
    TappableTextData text = artistText(subtitle, true);
    // The separators become segments of their own: the description follows
    // with separators of its own.
    TappableTextData out;
    for (qsizetype i = 0; i < text.segments.size(); ++i) {
        if (i > 0)
            out.segments.append({QStringLiteral(", "), {}});
        out.segments.append(text.segments[i]);
    }
    // Subtitle {A, B} with description {Live} ends as the segments "A", ", ", "B", " • ", "Live";
    // those added here carry no link.
    for (const QString &entry : description) {
        out.segments.append({QStringLiteral(" \u2022 "), {}});
        out.segments.append({entry, {}});
    }
    return out;
}

std::array<QColor, 4> backgroundColors(const QList<QColor> &palette)
{
    QList<QColor> dark;
    // Bright and invalid colours are dropped, and the rest keep the palette's order.
    for (const QColor &color : palette) {
        if (color.isValid() && themecolors::relativeLuminance(color) < 0.5)
            dark << color;
    }
    const qsizetype n = dark.size();
    if (n == 0)
        return {QColor(Qt::black), QColor(Qt::black), QColor(Qt::black), QColor(Qt::black)};
    if (n == 1)
        return {dark[0], dark[0], dark[0], dark[0]};
    // The slots are last, first, second to last and second. Shorter lists repeat: three colours
    // give 2, 0, 2, 1 and two give 1, 0, 1, 0.
    return {dark[n - 1], dark[0], n >= 4 ? dark[n - 2] : dark[n - 1], n == 2 ? dark[0] : dark[1]};
}

int carouselItemCount(int assets, int files)
{
    return std::max(0, assets) + std::max(0, files) + 2;
}

int carouselPage(qint64 index, int count)
{
    if (count <= 0)
        return 0;
    // The remainder keeps the sign of the index, so -1 of 5 pages gives -1 and is lifted to 4.
    const qint64 remainder = index % count;
    return int(remainder < 0 ? remainder + count : remainder);
}

CarouselPage carouselPageOf(int page, int assets, int files)
{
    if (page == 0)
        return {CarouselPage::Gradient, 0};
    if (page == 1)
        return {CarouselPage::Colour, 0};
    // The two fixed pages come first, then assets, then files. With 3 assets and 2 files, page 4
    // is asset 2, page 5 is file 0 and page 7 is empty.
    if (page >= 2 && page < 2 + assets)
        return {CarouselPage::Asset, page - 2};
    if (page >= 2 + assets && page < 2 + assets + files)
        return {CarouselPage::File, page - 2 - assets};
    return {CarouselPage::Empty, 0};
}

QString decimalField(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return QString::number(value, 'f', 2);
}

QString volumeField(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return QString::number(std::round(value), 'f', 0);
}

QString PanelField::filter(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // isDigit() also accepts digits of other scripts, hence the ASCII bound.
        if (c.isDigit() && c.unicode() < 128)
            out.append(c);
        else if (c == QLatin1Char('.') && decimals)
            out.append(c);
        else if ((c == QLatin1Char('-') || c == QChar(0x2212)) && negative && out.isEmpty())
            out.append(QLatin1Char('-'));
    }
    return out;
}

std::optional<double> PanelField::commit(const QString &text) const
{
    bool ok = false;
    double value = text.toDouble(&ok);
    // Unreadable text takes the fallback, but a readable number outside the range gives no value:
    // for speed, empty text commits 1.0 and "9" commits nothing.
    if (!ok || !std::isfinite(value))
        value = fallback;
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

PanelField PanelField::speed()
{
    return {0.25, 4.0, 1.0, true, false};
}

PanelField PanelField::pitch()
{
    return {0.25, 4.0, 1.0, true, false};
}

PanelField PanelField::volumeBoost()
{
    return {0.0, 200.0, 100.0, false, false};
}

PanelField PanelField::preamp()
{
    return {-150.0, 150.0, 0.0, true, true};
}

qint64 crossfadeAfterWheel(qint64 milliseconds, bool up)
{
    // The step is clamped to 2 to 30 seconds, so a wheel turn from 0 lands on 2000 in either
    // direction.
    return std::clamp<qint64>(std::max<qint64>(milliseconds, 0) + (up ? 1000 : -1000), 2000, 30000);
}

QString crossfadeLabel(const QString &caption, qint64 milliseconds)
{
    if (milliseconds <= 0)
        return caption + QLatin1Char(' ');
    return caption + QStringLiteral(" (%1s)").arg(milliseconds / 1000);
}

QString crossfadeSliderLabel(double seconds)
{
    if (seconds == 2)
        return QStringLiteral("2s");
    if (seconds == 30)
        return QStringLiteral("30s");
    return {};
}

int nextReplayGain(int mode)
{
    return mode == 0 ? 1 : mode == 1 ? 2 : 0;
}

bool DoubleTapRule::tap(qint64 timestampMs)
{
    const bool toggles = m_last && timestampMs - *m_last >= 0 && timestampMs - *m_last < interval;
    // Stored after the comparison and on each tap, so taps at 0, 150 and 300 ms answer false,
    // true, true. A timestamp that runs backwards does not toggle.
    m_last = timestampMs;
    return toggles;
}

} // namespace nowplaying
