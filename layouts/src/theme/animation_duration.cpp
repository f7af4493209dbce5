/*
 * Converts the three animation lengths to and from JSON, blends them, prints them and hashes them.
 * Lengths are kept in microseconds, while JSON carries whole milliseconds. Text input takes two
 * steps: fromJsonText() rejects numbers by their spelling, then fromJson() checks presence, type
 * and range.
 */
#include "layouts/src/theme/animation_duration.h"

#include "platform/json.h"
#include "platform/json_text.h"

#include <QHashFunctions>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using std::chrono::microseconds;
using std::chrono::milliseconds;

QJsonObject AnimationDuration::toJson() const
{
    // The division drops what is below a millisecond: 150,999 µs is written as 150, so a round
    // trip can shorten a length.
    const auto ms = [](microseconds d) { return qint64(d.count() / 1000); };
    return QJsonObject{
        {QStringLiteral("fast"), ms(fast)},
        {QStringLiteral("medium"), ms(medium)},
        {QStringLiteral("slow"), ms(slow)},
    };
}

AnimationDuration AnimationDuration::fromJson(const QJsonObject &json)
{
    const auto read = [&](QStringView key) {
        const qint64 ms = platform::json::requireInteger(json, key);
        // Negative lengths and lengths beyond 10 seconds are not durations a
        // view can run; the settings store then uses the default.
        if (ms < 0 || ms > maximum.count())
            throw platform::JsonReadError(QStringLiteral("\"%1\" is out of range").arg(key.toString()).toStdString());
        // The range check has to come before this conversion, which multiplies by 1000 and could
        // overflow on a huge count.
        return microseconds(milliseconds(ms));
    };
    return AnimationDuration{read(u"fast"), read(u"medium"), read(u"slow")};
}

AnimationDuration AnimationDuration::fromJsonText(QByteArrayView text)
{
    const QString what = QStringLiteral("the animation durations");
    const QJsonObject json = platform::json::parseObject(text, what);
    // A parsed number no longer tells 150.0 from 150: the text does. A
    // number written with a fraction or an exponent is not an integer, even
    // when its value is whole.
    const QHash<QString, QString> written = platform::json::parseObjectMemberTexts(text, what);
    for (const QString &key : {QStringLiteral("fast"), QStringLiteral("medium"), QStringLiteral("slow")}) {
        const QString value = written.value(key);
        // Only number tokens are judged here. A string such as "1.5" starts with a quote and a
        // missing key gives an empty text; both are left to fromJson().
        const bool number = !value.isEmpty() && (value.front() == u'-' || value.front().isDigit());
        if (number && (value.contains(u'.') || value.contains(u'e', Qt::CaseInsensitive)))
            throw platform::JsonReadError(QStringLiteral("\"%1\" must be an integer").arg(key).toStdString());
    }
    return fromJson(json);
}

static qint64 roundedProduct(microseconds value, double factor)
{
    // Halves away from zero, as std::llround does.
    return std::llround(double(value.count()) * factor);
}

AnimationDuration AnimationDuration::lerp(const AnimationDuration &other, double t) const
{
    // Each product is rounded on its own, so the sum can differ by a microsecond from rounding
    // once: 1 and 1 at t = 0.5 give 1 + 1 = 2. t is not clamped, so values outside 0 to 1
    // extrapolate.
    const auto mix = [t](microseconds a, microseconds b) {
        return microseconds(roundedProduct(a, 1.0 - t) + roundedProduct(b, t));
    };
    return AnimationDuration{mix(fast, other.fast), mix(medium, other.medium), mix(slow, other.slow)};
}

static QString clockText(microseconds value)
{
    qint64 us = value.count();
    const bool negative = us < 0;
    // The sign is taken off first because % on a negative count gives negative remainders, which
    // would put a minus in every part.
    us = std::llabs(us);
    const qint64 hours = us / 3'600'000'000LL;
    const qint64 minutes = (us / 60'000'000LL) % 60;
    const qint64 seconds = (us / 1'000'000LL) % 60;
    const qint64 fraction = us % 1'000'000LL;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction, 6, 10, QLatin1Char('0'));
}

QString AnimationDuration::toString() const
{
    return QStringLiteral("AnimationDuration(fast: %1, medium: %2, slow: %3)")
        .arg(clockText(fast), clockText(medium), clockText(slow));
}

size_t qHash(const AnimationDuration &duration, size_t seed) noexcept
{
    // Hashes the full microsecond counts that operator== compares, so equal records hash alike.
    return ::qHash(qint64(duration.fast.count()), seed) ^ ::qHash(qint64(duration.medium.count()), seed)
        ^ ::qHash(qint64(duration.slow.count()), seed);
}
