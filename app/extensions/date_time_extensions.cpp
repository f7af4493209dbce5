/*
 * Turns a time into a day-first date label; an invalid time gives a null string before any date
 * part is read.
 */
#include "app/extensions/date_time_extensions.h"

namespace DateTimeExtensions {

QString label(const QDateTime &time)
{
    if (!time.isValid())
        return {};
    const QDate date = time.date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

} // namespace DateTimeExtensions
