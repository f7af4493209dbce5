/*
 * Gives QML one shared object whose methods turn raw values into display text. Each method
 * forwards to a mapper or extension function, after making the loosely typed QML number fit for
 * it: doubles pass through micros, and integer indexes are checked before they become enum values.
 * The object holds no state of its own.
 */
#include "app/mappers/mappers.h"

#include "app/extensions/date_time_extensions.h"
#include "app/extensions/duration_extensions.h"
#include "app/mappers/display_mappers.h"
#include "app/mappers/media_library_tab.h"
#include "app/mappers/string_extensions.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <cmath>

namespace {

std::chrono::microseconds micros(double value)
{
    // NaN would pass through std::clamp unchanged, and converting it to an integer is undefined.
    // The 9.0e18 bound stays below the qint64 maximum of about 9.22e18.
    if (!std::isfinite(value))
        return std::chrono::microseconds(0);
    return std::chrono::microseconds(qint64(std::clamp(value, -9.0e18, 9.0e18)));
}

} // namespace

Mappers &Mappers::instance()
{
    static Mappers *mappers = new Mappers;
    return *mappers;
}

Mappers *Mappers::create(QQmlEngine *, QJSEngine *)
{
    Mappers *mappers = &instance();
    // The engine would otherwise own the object it gets from here and delete it, while instance()
    // goes on returning the same pointer.
    QJSEngine::setObjectOwnership(mappers, QJSEngine::CppOwnership);
    return mappers;
}

QString Mappers::durationLabel(double microseconds) const
{
    return DurationExtensions::label(micros(microseconds));
}

QString Mappers::durationLabelMs(double milliseconds) const
{
    return DurationExtensions::label(micros(milliseconds * 1000.0));
}

QString Mappers::dateLabel(const QDateTime &time) const
{
    return DateTimeExtensions::label(time);
}

QString Mappers::colorHex(const QColor &color) const
{
    return ColorMappers::toHex(color);
}

QString Mappers::ellipsis(const QString &text) const
{
    return StringExtensions::ellipsis(text);
}

QString Mappers::tabLabel(int tab) const
{
    // The check precedes the cast, and its upper bound has to follow the enum when a tab is added.
    return tab >= 0 && tab <= 5 ? MediaLibraryTabMappers::toLabel(MediaLibraryTab(tab)) : QString();
}

QString Mappers::tabPath(int tab) const
{
    return tab >= 0 && tab <= 5 ? MediaLibraryTabMappers::toPath(MediaLibraryTab(tab)) : QString();
}

QString Mappers::textAlignLabel(int align) const
{
    return align >= 0 && align <= 5 ? TextAlignMappers::toLabel(TextAlign(align)) : QString();
}

QString Mappers::textAlignIcon(int align) const
{
    return align >= 0 && align <= 5 ? TextAlignMappers::toIcon(TextAlign(align)) : QString();
}
