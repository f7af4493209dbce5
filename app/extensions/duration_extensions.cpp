/*
 * Formats durations as clock labels and limits them to a range, both with integer arithmetic.
 */
#include "app/extensions/duration_extensions.h"

#include <algorithm>

namespace DurationExtensions {

QString label(std::chrono::microseconds duration)
{
    const qint64 t = std::max<qint64>(0, duration.count());
    const qint64 d = t / 86'400'000'000LL;
    // Each part is the total in its unit less what the larger units hold: 90,061 s gives d = 1, h
    // = 25 - 24 = 1, m = 1,501 - 1,500 = 1 and s = 90,061 - 90,060 = 1, so "001:01:01:01".
    const qint64 h = t / 3'600'000'000LL - 24 * d;
    const qint64 m = t / 60'000'000LL - 60 * (t / 3'600'000'000LL);
    const qint64 s = t / 1'000'000LL - 60 * (t / 60'000'000LL);
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (t < 3'600'000'000LL)
        return two(m) + ':' + two(s);
    if (d == 0)
        return two(h) + ':' + two(m) + ':' + two(s);
    return QStringLiteral("%1").arg(d, 3, 10, QLatin1Char('0')) + ':' + two(h) + ':' + two(m) + ':' + two(s);
}

std::chrono::milliseconds clamp(std::chrono::microseconds duration)
{
    // Truncates before limiting: 2,000,900 us gives 2,000 ms.
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(duration);
    return std::clamp(whole, std::chrono::milliseconds(2000), std::chrono::milliseconds(30000));
}

} // namespace DurationExtensions
