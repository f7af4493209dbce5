#pragma once

#include "layouts/src/theme/color_scheme.h"

#include <QCoroTask>
#include <QColor>

#include <functional>
#include <optional>

// The colours the platform offers: a core tonal palette (given here as its
// light and dark colour schemes) and an accent colour; either may be missing.
// Linux desktops offer neither (the desktop portal of Debian 12 has no accent
// colour), so the application's service there yields nothing.
class ColorService
{
public:
    struct Palette
    {
        ColorScheme light;
        ColorScheme dark;
    };

    virtual ~ColorService() = default;
    // The palette's schemes, or nothing. May fail.
    virtual QCoro::Task<std::optional<Palette>> corePalette() = 0;
    // The accent colour, or nothing. May fail.
    virtual QCoro::Task<std::optional<QColor>> accentColor() = 0;
};

// The service of platforms without system colours.
class NoColorService : public ColorService
{
public:
    QCoro::Task<std::optional<Palette>> corePalette() override { co_return std::nullopt; }
    QCoro::Task<std::optional<QColor>> accentColor() override { co_return std::nullopt; }
};

// Generates a colour scheme of the given brightness from a seed colour.
using SeedSchemeGenerator = std::function<ColorScheme(const QColor &seed, themecolors::Brightness brightness)>;
