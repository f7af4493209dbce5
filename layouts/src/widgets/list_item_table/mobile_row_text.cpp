/*
 * Turns table cells into the plain strings a mobile row shows. Each cell is freed from a possible
 * QJSValue wrapper and tested for a segments list; the segment texts of those that pass are then
 * joined. Nothing is remembered between calls.
 */
#include "layouts/src/widgets/list_item_table/mobile_row_text.h"

#include <QJSValue>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantMap>

namespace {

// Lets the type checks and map lookups below see the contents rather than the QJSValue wrapper.
QVariant plain(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant() : value;
}

QVariantList segmentsOf(const QVariant &value)
{
    return plain(value).toMap().value(QStringLiteral("segments")).toList();
}

// With skipEmpty, texts "A", "" and "B" end up as "A, B"; without it they are joined as "A, , B".
QStringList textsOf(const QVariant &value, bool skipEmpty)
{
    QStringList texts;
    for (const QVariant &segment : segmentsOf(value)) {
        const QString text = plain(segment).toMap().value(QStringLiteral("text")).toString();
        if (!skipEmpty || !text.isEmpty())
            texts.append(text);
    }
    return texts;
}

} // namespace

MobileRowText &MobileRowText::instance()
{
    static MobileRowText object;
    return object;
}

MobileRowText *MobileRowText::create(QQmlEngine *, QJSEngine *)
{
    // The object is a function's static, so no engine may delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

bool MobileRowText::isTappableTextValue(const QVariant &value)
{
    const QVariant v = plain(value);
    if (v.metaType() != QMetaType::fromType<QVariantMap>())
        return false;
    const QVariant segments = v.toMap().value(QStringLiteral("segments"));
    // A string under segments does not count as a list, whatever the conversion check says.
    return segments.canConvert<QVariantList>() && segments.metaType() != QMetaType::fromType<QString>();
}

QString MobileRowText::titleOf(const QVariantList &cells)
{
    for (const QVariant &cell : cells) {
        if (isTappableTextValue(cell))
            return textsOf(cell, true).join(QStringLiteral(", "));
    }
    return {};
}

QString MobileRowText::subtitleOf(const QVariantList &cells)
{
    QStringList parts;
    // The first tappable cell belongs to the title and is skipped even when its texts are empty.
    bool first = true;
    for (const QVariant &cell : cells) {
        if (!isTappableTextValue(cell))
            continue;
        if (first) {
            first = false;
            continue;
        }
        const QString part = textsOf(cell, false).join(QStringLiteral(", "));
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" • "));
}
