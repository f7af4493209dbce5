#pragma once

#include <QString>
#include <QStringList>

// A compact JSON object written with its keys in the order they are added
// (QJsonObject sorts them). Doubles keep a decimal point (1.0).
class OrderedJsonWriter
{
public:
    OrderedJsonWriter &add(const char *key, const QString &value);
    OrderedJsonWriter &add(const char *key, const QStringList &values);
    OrderedJsonWriter &add(const char *key, qint64 value);
    OrderedJsonWriter &add(const char *key, double value);
    OrderedJsonWriter &add(const char *key, bool value);
    // value is already JSON text (an object or an array).
    OrderedJsonWriter &addRaw(const char *key, const QString &json);
    QString finish() const { return m_text + QLatin1Char('}'); }

    static QString string(const QString &text);
    static QString number(double value);

private:
    void key(const char *name);
    QString m_text = QStringLiteral("{");
};
