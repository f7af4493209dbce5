#pragma once

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/utils/window_insets.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>

// Puts the theme a widget test asks for in force: Material 2 light, mobile
// or desktop, another design generation or other durations.
class WidgetTestHost : public QObject
{
    Q_OBJECT

public:
    // Keys: mobile (bool), dark (bool), standard (int), variant (int),
    // fast/medium/slow (milliseconds).
    Q_INVOKABLE void useTheme(const QVariantMap &options)
    {
        ThemeBuildContext context;
        context.variant = options.value("mobile").toBool() ? LayoutVariant::mobile : LayoutVariant::desktop;
        AnimationDuration durations;
        if (options.contains("fast"))
            durations.fast = std::chrono::milliseconds(options.value("fast").toInt());
        if (options.contains("medium"))
            durations.medium = std::chrono::milliseconds(options.value("medium").toInt());
        if (options.contains("slow"))
            durations.slow = std::chrono::milliseconds(options.value("slow").toInt());
        const bool dark = options.value("dark").toBool();
        ThemeData data = createM2Theme(QColor::fromRgba(dark ? 0xFF8A5CFF : 0xFF651FFF), context,
                                       dark ? ThemeMode::dark : ThemeMode::light, durations);
        if (options.contains("standard"))
            data.extensions.materialStandard = MaterialStandard{options.value("standard").toInt()};
        if (options.contains("variant"))
            data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(options.value("variant").toInt())};
        auto *theme = new Theme(std::move(data), this);
        Layouts::instance().setTheme(theme);
        if (m_previous)
            m_previous->deleteLater();
        m_previous = theme;
    }

    Q_INVOKABLE void setBottomInset(qreal bottom) { WindowInsets::instance().setBottom(bottom); }

private:
    QPointer<Theme> m_previous;
};
