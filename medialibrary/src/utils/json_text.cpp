/*
 * Converts date-times to and from the text used in track JSON, and formats date-times and name
 * sets for debug output. Both date formats go through dateTimeText and differ only in the
 * separator and in how yearText writes years beyond four digits. The zone marker carries meaning:
 * without Z a text is read back as local time, so writing and parsing must agree on it.
 */
#include "medialibrary/src/utils/json_text.h"

#include <QTimeZone>

namespace medialibrary {

namespace {

QString yearText(int year, bool iso)
{
    // Four digits cover -9999 to 9999, so year 33 becomes 0033. Outside that range six digits are
    // used, and the ISO form adds a plus sign: 12345 gives +012345, against 012345 in debug text.
    if (year >= -9999 && year <= 9999) {
        const QString digits = QStringLiteral("%1").arg(qAbs(year), 4, 10, QLatin1Char('0'));
        return year < 0 ? QLatin1Char('-') + digits : digits;
    }
    const QString digits = QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    if (!iso)
        return year < 0 ? QLatin1Char('-') + digits : digits;
    return (year < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

QString dateTimeText(const QDateTime &dateTime, QChar separator, bool iso)
{
    const bool utc = dateTime.timeSpec() == Qt::UTC;
    const QDateTime value = utc ? dateTime : dateTime.toLocalTime();
    const QDate d = value.date();
    const QTime t = value.time();
    QString text = yearText(d.year(), iso);
    text += QStringLiteral("-%1-%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
    text += separator;
    text += QStringLiteral("%1:%2:%3.%4")
                .arg(t.hour(), 2, 10, QLatin1Char('0'))
                .arg(t.minute(), 2, 10, QLatin1Char('0'))
                .arg(t.second(), 2, 10, QLatin1Char('0'))
                .arg(t.msec(), 3, 10, QLatin1Char('0'));
    if (utc)
        text += QLatin1Char('Z');
    return text;
}

} // namespace

QString isoDateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return dateTimeText(QDateTime::fromMSecsSinceEpoch(0), QLatin1Char('T'), true);
    return dateTimeText(dateTime, QLatin1Char('T'), true);
}

QString debugDateTimeText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QStringLiteral("null");
    return dateTimeText(dateTime, QLatin1Char(' '), false);
}

QDateTime parseIsoDateTime(const QString &text)
{
    QDateTime value = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!value.isValid())
        return {};
    // An offset is folded into UTC here, so dateTimeText later writes the value with Z and not as
    // local time: 12:00+02:00 becomes 10:00Z.
    if (value.timeSpec() != Qt::LocalTime && value.timeSpec() != Qt::UTC)
        value = value.toUTC();
    return value;
}

QString setText(const QStringList &values)
{
    return QLatin1Char('{') + values.join(QLatin1String(", ")) + QLatin1Char('}');
}

} // namespace medialibrary
