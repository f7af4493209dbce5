/*
 * Builds a JSON object as text, member by member. The buffer starts with the opening brace; each
 * add goes through key(), which places the comma and the name, and then appends the value.
 * finish() adds the closing brace to a copy, so the writer itself stays open. Names are not
 * checked for repeats.
 */
#include "app/models/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <cmath>

QString OrderedJsonWriter::string(const QString &text)
{
    // QJsonDocument's escaping of one string, without the surrounding array.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the brackets of the one-element array and keeps the quotes: ["a"] becomes "a".
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QString OrderedJsonWriter::number(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("null"); // JSON has no NaN or infinity
    // The shortest form that reads back to the same double.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // A whole value such as 1 comes out as "1" and becomes "1.0"; a form with an exponent already
    // reads as a real.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

void OrderedJsonWriter::key(const char *name)
{
    // A length of 1 means that only the opening brace is there, so the first member gets no comma.
    if (m_text.size() > 1)
        m_text += QLatin1Char(',');
    m_text += string(QString::fromLatin1(name)) + QLatin1Char(':');
}

OrderedJsonWriter &OrderedJsonWriter::add(const char *name, const QString &value)
{
    key(name);
    m_text += string(value);
    return *this;
}

OrderedJsonWriter &OrderedJsonWriter::add(const char *name, const QStringList &values)
{
    key(name);
    m_text += QLatin1Char('[');
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            m_text += QLatin1Char(',');
        m_text += string(values.at(i));
    }
    m_text += QLatin1Char(']');
    return *this;
}

OrderedJsonWriter &OrderedJsonWriter::add(const char *name, qint64 value)
{
    key(name);
    m_text += QString::number(value);
    return *this;
}

OrderedJsonWriter &OrderedJsonWriter::add(const char *name, double value)
{
    key(name);
    m_text += number(value);
    return *this;
}

// A string literal passed as the value would choose this overload, since pointer to bool is a
// built-in conversion; texts must be given as QString.
OrderedJsonWriter &OrderedJsonWriter::add(const char *name, bool value)
{
    key(name);
    m_text += value ? QStringLiteral("true") : QStringLiteral("false");
    return *this;
}

OrderedJsonWriter &OrderedJsonWriter::addRaw(const char *name, const QString &json)
{
    key(name);
    m_text += json;
    return *this;
}
