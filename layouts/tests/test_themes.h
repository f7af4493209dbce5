#pragma once

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"

#include <QObject>
#include <QVariantMap>

// Lets QML tests put a theme of their choice in force: a Material 2 theme,
// optionally dark, mobile, with other durations, or relabelled as another
// design generation or layout variant (-1 removes the extension).
class TestThemes : public QObject
{
    Q_OBJECT

public:
    // Keys: dark (bool), mobile (bool), standard (int), variant (int),
    // fast/medium/slow (milliseconds), surfaceTint (colour), appBar (colour).
    Q_INVOKABLE void use(const QVariantMap &options)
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
        if (options.contains("variant")) {
            const int variant = options.value("variant").toInt();
            if (variant < 0)
                data.extensions.layoutVariant.reset();
            else
                data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(variant)};
        }
        if (options.contains("surfaceTint"))
            data.appBar.surfaceTintColor = options.value("surfaceTint").value<QColor>();
        if (options.contains("appBar"))
            data.appBar.backgroundColor = options.value("appBar").value<QColor>();
        auto *theme = new Theme(std::move(data), this);
        Layouts::instance().setTheme(theme);
        if (m_previous)
            m_previous->deleteLater();
        m_previous = theme;
    }

private:
    Theme *m_previous = nullptr;
};
