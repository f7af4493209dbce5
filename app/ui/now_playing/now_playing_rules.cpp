#include "app/ui/now_playing/now_playing_rules.h"

#include "app/mappers/track_mappers.h"
#include "app/utils/rendering.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace nowplaying {

double barHeight(bool desktop, bool mobile, int materialStandard)
{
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
    if (entries.isEmpty() && emptyAsUnknown)
        entries.append(QString());
    for (const QString &entry : std::as_const(entries))
        text.segments.append({entry.trimmed().isEmpty() ? unknown : entry, TrackMappers::artistLink(entry)});
    return text;
}

double volumeAfterWheel(double volume, bool up)
{
    if (std::isnan(volume))
        return up ? 100.0 : 95.0;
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
    return QStringLiteral("volume_up");
}

qint64 seekTarget(double value)
{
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
    default:
        return 0;
    }
}

QString durationLabel(qint64 milliseconds)
{
    const qint64 seconds = std::max<qint64>(milliseconds, 0) / 1000;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const QString minutesSeconds = two(seconds / 60 % 60) + QLatin1Char(':') + two(seconds % 60);
    if (seconds < 3600)
        return minutesSeconds;
    const QString hours = two(seconds / 3600 % 24) + QLatin1Char(':') + minutesSeconds;
    if (seconds < 86400)
        return hours;
    return QStringLiteral("%1").arg(seconds / 86400, 3, 10, QLatin1Char('0')) + QLatin1Char(':') + hours;
}

QString distanceText(qint64 queueIndex, qint64 current)
{
    const qint64 distance = queueIndex - current;
    return distance > 0 ? QStringLiteral("+%1").arg(distance) : QString::number(distance);
}

std::optional<qint64> QueueRows::queueIndex(qint64 row) const
{
    if (row < 0 || row >= rowCount() || row == mixRow())
        return std::nullopt;
    return row < mixRow() ? row : row - 1;
}

qint64 QueueRows::row(qint64 queueIndex) const
{
    return mixOffset && queueIndex >= *mixOffset ? queueIndex + 1 : queueIndex;
}

std::optional<QueueMove> reorderRows(const QueueRows &rows, qint64 from, qint64 to)
{
    if (from == to || from < 0 || from >= rows.rowCount() || to < 0 || to > rows.rowCount())
        return std::nullopt;
    if (!rows.mixOffset) {
        if (from == rows.count)
            return std::nullopt;
        return QueueMove{from, std::min(to, rows.count), std::nullopt};
    }
    const qint64 m = *rows.mixOffset;
    if (from == m)
        return std::nullopt;
    // Insert-before row m puts the item right above the mix row.
    return QueueMove{m < from ? from - 1 : from, m < to ? to - 1 : to, to > m};
}

std::optional<QueueMove> reorderDrop(const QueueRows &rows, qint64 from, qint64 finalRow)
{
    if (from == finalRow || from < 0 || from >= rows.rowCount() || finalRow < 0 || finalRow >= rows.rowCount())
        return std::nullopt;
    if (from == rows.mixRow())
        return std::nullopt;
    const qint64 to = finalRow > from ? finalRow + 1 : finalRow;
    std::optional<QueueMove> move = reorderRows(rows, from, to);
    if (move && rows.mixOffset) {
        const qint64 mixRowAfterLeaving = rows.mixRow() - (from < rows.mixRow() ? 1 : 0);
        move->intoMix = finalRow > mixRowAfterLeaving;
    }
    return move;
}

} // namespace nowplaying
