#pragma once

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/theme/m3_theme.h"
#include "layouts/src/theme/seed_color_scheme.h"
#include "layouts/src/utils/layouts.h"

#include <QObject>
#include <QVariantMap>

// Lets QML tests put a theme of their choice in force: a Material 2 theme,
// optionally dark, mobile, with other durations, or relabelled as another
// design generation or layout variant (-1 removes the extension); or the
// Material 3 theme of the seed #6750A4 (material3).
class TestThemes : public QObject
{
    Q_OBJECT

public:
    // Keys: dark (bool), mobile (bool), standard (int), variant (int),
    // fast/medium/slow (milliseconds), surfaceTint (colour), appBar (colour),
    // material3 (bool).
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
        const ThemeMode mode = dark ? ThemeMode::dark : ThemeMode::light;
        const QColor m3Seed = QColor::fromRgba(0xFF6750A4);
        ThemeData data = options.value("material3").toBool()
            ? createM3Theme(durations, colorSchemeFromSeed(m3Seed, themecolors::Brightness::dark),
                            colorSchemeFromSeed(m3Seed, themecolors::Brightness::light), mode, context)
            : createM2Theme(QColor::fromRgba(dark ? 0xFF8A5CFF : 0xFF651FFF), context, mode, durations);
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
