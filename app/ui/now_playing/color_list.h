#pragma once

#include <QColor>
#include <QList>
#include <QVariantList>

// The colours a gradient of the now-playing background takes from QML, as
// the list QML gives and reads back.
inline QVariantList toVariantList(const QList<QColor> &colors)
{
    QVariantList out;
    out.reserve(colors.size());
    for (const QColor &color : colors)
        out << color;
    return out;
}

inline QList<QColor> toColorList(const QVariantList &values)
{
    QList<QColor> out;
    out.reserve(values.size());
    for (const QVariant &value : values)
        out << value.value<QColor>();
    return out;
}
