/*
 * Converts timed lyrics between LRC text, lists of Lyric records and a JSON cache text. Reading
 * LRC goes through parseLrc, which takes the bracket groups off the front of each line, hands them
 * to timeTag or offsetValue and sorts what it gathered; lyricsFromLrc then shifts the times by the
 * offset. Writing goes straight from records to text. Nothing is kept between calls: malformed
 * input ends as an absent value or a skipped line.
 */
#include "app/mappers/lyrics_mappers.h"

#include "platform/json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace LyricsMappers {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Decimal digits as a non-negative number; none when empty, not all digits,
// or above kMax.
std::optional<qint64> digits(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        const int digit = c.unicode() - '0';
        // Tested before multiplying, so value never overflows. With value 922337203685477580 a
        // next digit 7 still fits and gives exactly kMax, while 8 lowers the bound to
        // 922337203685477579 and is refused.
        if (value > (kMax - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

// "mm:ss", "mm:ss.f", "mm:ss.ff", "mm:ss.fff" (or ":" before the fraction)
// in milliseconds.
std::optional<qint64> timeTag(QStringView tag)
{
    const qsizetype colon = tag.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const auto minutes = digits(tag.left(colon));
    QStringView rest = tag.mid(colon + 1);
    // A dot is looked for first; only without one does a second colon start the fraction. A
    // separator with nothing after it makes the tag invalid, because digits refuses empty text.
    qsizetype separator = rest.indexOf(QLatin1Char('.'));
    if (separator < 0)
        separator = rest.indexOf(QLatin1Char(':'));
    const QStringView secondsText = separator < 0 ? rest : rest.left(separator);
    const QStringView fractionText = separator < 0 ? QStringView() : rest.mid(separator + 1);
    const auto seconds = digits(secondsText);
    if (!minutes || !seconds || secondsText.size() > 2)
        return std::nullopt;
    qint64 fraction = 0;
    if (separator >= 0) {
        const auto value = digits(fractionText);
        if (!value || fractionText.size() > 3)
            return std::nullopt;
        // The digits are decimal places, so they are scaled by their count: .4 is 400 ms, .45 is
        // 450 ms, .456 is 456 ms.
        fraction = *value * (fractionText.size() == 1 ? 100 : fractionText.size() == 2 ? 10 : 1);
    }
    // The limit is rearranged so that the sum below cannot overflow. "01:23.4" gives 60000 + 23000
    // + 400 = 83400.
    if (*minutes > (kMax - *seconds * 1000 - fraction) / 60000)
        return std::nullopt;
    return *minutes * 60000 + *seconds * 1000 + fraction;
}

// "+500", "-500", "500" as milliseconds.
std::optional<qint64> offsetValue(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) {
        negative = text.front() == QLatin1Char('-');
        text = text.mid(1);
    }
    const auto value = digits(text);
    if (!value)
        return std::nullopt;
    // Negating is in range because digits returns at most kMax. A second sign, as in "+-5", has
    // already failed there.
    return negative ? -*value : *value;
}

} // namespace

bool isLrc(const QString &text)
{
    // Looser than parseLrc: "[1 verse]" matches although it yields no timed line. "[12]" matches
    // too, the 2 serving as the further character, but "[1]" alone does not.
    static const QRegularExpression pattern(QStringLiteral("\\[(\\d{1,}).+\\]"));
    return pattern.match(text).hasMatch();
}

LrcDocument parseLrc(const QString &text)
{
    LrcDocument document;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        QList<qint64> times;
        // Each closed group at the front is consumed whether it is understood or not, which is how
        // header tags disappear. An unclosed "[" ends the loop and stays in the text.
        while (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            if (close < 0)
                break;
            const QStringView tag = line.mid(1, close - 1);
            line = line.mid(close + 1);
            if (const auto time = timeTag(tag)) {
                times.append(*time);
            } else if (tag.startsWith(QLatin1String("offset:"), Qt::CaseInsensitive)) {
                // The 7 is the length of "offset:". An unreadable value leaves an earlier offset
                // in place, and of several valid ones the last counts.
                if (const auto offset = offsetValue(tag.mid(7)))
                    document.offset = offset;
            }
            line = line.trimmed();
        }
        // Runs once per time tag, so "[00:10][00:05]La" adds La at 10000 and at 5000; the sort
        // below puts them in order.
        for (qint64 time : times)
            document.lines.append(LrcLine{time, line.toString()});
    }
    std::stable_sort(document.lines.begin(), document.lines.end(),
                     [](const LrcLine &a, const LrcLine &b) { return a.time < b.time; });
    return document;
}

QList<Lyric> lyricsFromLrc(const QString &text)
{
    const LrcDocument document = parseLrc(text);
    const qint64 offset = document.offset.value_or(0);
    QList<Lyric> lyrics;
    lyrics.reserve(document.lines.size());
    for (const LrcLine &line : document.lines) {
        qint64 timestamp = 0;
        // Parsed times are not negative, so only a positive offset can overflow. A negative one
        // may move a line below zero, which is kept: 1000 with offset -1500 becomes -500.
        if (__builtin_add_overflow(line.time, offset, &timestamp))
            continue;
        lyrics.append(Lyric{timestamp, line.text.trimmed()});
    }
    return lyrics;
}

QString toLrc(const QList<Lyric> &lyrics)
{
    QString result;
    for (const Lyric &lyric : lyrics) {
        const qint64 time = std::max<qint64>(lyric.timestamp, 0);
        // Whole hours drop out here: 3723456 ms is 62 minutes, written as 02, and the full tag is
        // [02:03.45].
        const qint64 minutes = (time / 60000) % 60;
        const qint64 seconds = (time / 1000) % 60;
        const qint64 hundredths = (time % 1000) / 10;
        result += QStringLiteral("[%1:%2.%3]")
                      .arg(minutes, 2, 10, QLatin1Char('0'))
                      .arg(seconds, 2, 10, QLatin1Char('0'))
                      .arg(hundredths, 2, 10, QLatin1Char('0'));
        // Appended rather than passed through arg(), so a "%1" inside a lyric stays as it is.
        result += lyric.text;
        result += QLatin1Char('\n');
    }
    return result;
}

QString toCacheText(const QList<Lyric> &lyrics)
{
    QString text = QStringLiteral("[");
    for (const Lyric &lyric : lyrics) {
        // A length above 1 means a record already follows the "[", so a comma is due. An empty
        // list gives "[]".
        if (text.size() > 1)
            text += QLatin1Char(',');
        text += platform::JsonWriter().add("timestamp", lyric.timestamp).add("text", lyric.text).finish();
    }
    text += QLatin1Char(']');
    return text;
}

std::optional<QList<Lyric>> fromCacheText(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<Lyric> lyrics;
    const QJsonArray array = document.array();
    lyrics.reserve(array.size());
    // One record that throws std::invalid_argument discards the whole text, so a caller never gets
    // a partial list. "[]" gives an empty list, which is distinct from none.
    try {
        for (const QJsonValue &element : array)
            lyrics.append(Lyric::fromJson(element));
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
    return lyrics;
}

} // namespace LyricsMappers
