#pragma once

#include "layouts/src/theme/theme.h"

#include <QColor>
#include <QMarginsF>

// Shared by the Material 2 and Material 3 theme builds.
namespace themebuild {
inline const QColor black{Qt::black};
inline const QColor white{Qt::white};
inline const QColor transparent{0, 0, 0, 0};
// The button's four paddings from a margins value.
void setButtonPadding(ButtonThemeData &button, const QMarginsF &padding);
} // namespace themebuild

// What a theme build reads of its surroundings: the text scale (button
// paddings follow it) and the layout family.
struct ThemeBuildContext
{
    // 1 for the usual desktop font size; larger when the user enlarged text.
    qreal textScaleFactor = 1.0;
    LayoutVariant variant = LayoutVariant::desktop;

    // The application font against the usual 10-point desktop font, and the
    // layout family of this platform (platformLayoutVariant()).
    static ThemeBuildContext current();
};

// The Material 2 theme from one seed colour, light for ThemeMode::light and
// dark for any other mode. Also stores the durations in
// activeAnimationDuration().
ThemeData createM2Theme(const QColor &seed, const ThemeBuildContext &context, ThemeMode mode,
                        const AnimationDuration &animationDuration = AnimationDuration{});

// The padding the toolkit's scaled-padding rule gives for a text scale: the 1x
// padding up to 1, then linearly to the 2x padding at 2 and to the 3x padding
// at 3 and beyond. Margins as left, top, right, bottom.
QMarginsF scaledPadding(const QMarginsF &one, const QMarginsF &two, const QMarginsF &three, qreal textScaleFactor);
