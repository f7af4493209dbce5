#include "medialibrary/src/utils/json_text.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace medialibrary {

void appendJsonString(QString &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.append(QLatin1Char('"'));
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        case u'\b': out.append(QLatin1String("\\b")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\f': out.append(QLatin1String("\\f")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        default:
            if (u < 0x20) {
                out.append(QLatin1String("\\u00"));
                out.append(QLatin1Char(hex[u >> 4]));
                out.append(QLatin1Char(hex[u & 0xf]));
            } else {
                out.append(c);
            }
        }
    }
    out.append(QLatin1Char('"'));
}

JsonObjectWriter::JsonObjectWriter()
{
    m_text.append(QLatin1Char('{'));
}

void JsonObjectWriter::appendKey(QLatin1StringView key)
{
    if (!m_first)
        m_text.append(QLatin1Char(','));
    m_first = false;
    appendJsonString(m_text, QString(key));
    m_text.append(QLatin1Char(':'));
}

JsonObjectWriter &JsonObjectWriter::add(QLatin1StringView key, const QString &value)
{
    appendKey(key);
    appendJsonString(m_text, value);
    return *this;
}

JsonObjectWriter &JsonObjectWriter::add(QLatin1StringView key, qint64 value)
{
    appendKey(key);
    m_text.append(QString::number(value));
    return *this;
}

JsonObjectWriter &JsonObjectWriter::add(QLatin1StringView key, const QStringList &values)
{
    appendKey(key);
    m_text.append(QLatin1Char('['));
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i)
            m_text.append(QLatin1Char(','));
        appendJsonString(m_text, values[i]);
    }
    m_text.append(QLatin1Char(']'));
    return *this;
}

QString JsonObjectWriter::finish()
{
    m_text.append(QLatin1Char('}'));
    return std::move(m_text);
}

namespace {

QString yearText(int year, bool iso)
{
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
    if (value.timeSpec() != Qt::LocalTime && value.timeSpec() != Qt::UTC)
        value = value.toUTC();
    return value;
}

QString setText(const QStringList &values)
{
    return QLatin1Char('{') + values.join(QLatin1String(", ")) + QLatin1Char('}');
}

} // namespace medialibrary
