#pragma once

#include "layouts/src/theme/color_scheme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

// One text style. Every attribute may be left unset; merge() lays another
// style over this one and keeps what the other leaves unset. QML reads the
// resolved font, colour and line height.
struct TextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(textStyle)
    Q_PROPERTY(QFont font READ font FINAL)
    Q_PROPERTY(QColor color READ resolvedColor FINAL)
    Q_PROPERTY(qreal size READ resolvedSize FINAL)
    Q_PROPERTY(int weight READ resolvedWeight FINAL)
    // Line height as a multiple of the size; 0 when the font's own.
    Q_PROPERTY(qreal height READ resolvedHeight FINAL)
    // Line height in pixels (size times height); 0 when the font's own.
    Q_PROPERTY(qreal lineHeight READ lineHeight FINAL)

public:
    QString family;
    std::optional<qreal> size;
    std::optional<int> weight; // 100 to 900, as QFont::Weight
    std::optional<qreal> letterSpacing; // pixels
    std::optional<qreal> height;
    QColor color; // invalid: unset
    bool ideographicBaseline = false;

    TextStyle merge(const TextStyle &over) const;
    TextStyle withColor(const QColor &value) const { auto copy = *this; copy.color = value; return copy; }
    TextStyle withSize(qreal value) const { auto copy = *this; copy.size = value; return copy; }
    TextStyle withWeight(int value) const { auto copy = *this; copy.weight = value; return copy; }
    TextStyle withLetterSpacing(qreal value) const { auto copy = *this; copy.letterSpacing = value; return copy; }
    // Numbers and colours interpolated; the rest is the other's from t 0.5 on.
    TextStyle lerp(const TextStyle &other, double t) const;

    QFont font() const;
    QColor resolvedColor() const { return color.isValid() ? color : QColor(Qt::black); }
    qreal resolvedSize() const { return size.value_or(14.0); }
    int resolvedWeight() const { return weight.value_or(400); }
    qreal resolvedHeight() const { return height.value_or(0.0); }
    qreal lineHeight() const { return height ? *height * resolvedSize() : 0.0; }

    bool operator==(const TextStyle &) const = default;
};

// A text style per Material role.
struct TextTheme
{
    Q_GADGET
    QML_VALUE_TYPE(textTheme)
    Q_PROPERTY(TextStyle displayLarge MEMBER displayLarge FINAL)
    Q_PROPERTY(TextStyle displayMedium MEMBER displayMedium FINAL)
    Q_PROPERTY(TextStyle displaySmall MEMBER displaySmall FINAL)
    Q_PROPERTY(TextStyle headlineLarge MEMBER headlineLarge FINAL)
    Q_PROPERTY(TextStyle headlineMedium MEMBER headlineMedium FINAL)
    Q_PROPERTY(TextStyle headlineSmall MEMBER headlineSmall FINAL)
    Q_PROPERTY(TextStyle titleLarge MEMBER titleLarge FINAL)
    Q_PROPERTY(TextStyle titleMedium MEMBER titleMedium FINAL)
    Q_PROPERTY(TextStyle titleSmall MEMBER titleSmall FINAL)
    Q_PROPERTY(TextStyle bodyLarge MEMBER bodyLarge FINAL)
    Q_PROPERTY(TextStyle bodyMedium MEMBER bodyMedium FINAL)
    Q_PROPERTY(TextStyle bodySmall MEMBER bodySmall FINAL)
    Q_PROPERTY(TextStyle labelLarge MEMBER labelLarge FINAL)
    Q_PROPERTY(TextStyle labelMedium MEMBER labelMedium FINAL)
    Q_PROPERTY(TextStyle labelSmall MEMBER labelSmall FINAL)

public:
    TextStyle displayLarge;
    TextStyle displayMedium;
    TextStyle displaySmall;
    TextStyle headlineLarge;
    TextStyle headlineMedium;
    TextStyle headlineSmall;
    TextStyle titleLarge;
    TextStyle titleMedium;
    TextStyle titleSmall;
    TextStyle bodyLarge;
    TextStyle bodyMedium;
    TextStyle bodySmall;
    TextStyle labelLarge;
    TextStyle labelMedium;
    TextStyle labelSmall;

    // Applies a function to every role.
    TextTheme map(const std::function<TextStyle(const TextStyle &)> &function) const;
    // Role by role: this style merged with the other's.
    TextTheme merge(const TextTheme &over) const;
    TextTheme lerp(const TextTheme &other, double t) const;
    // Every role in its colour (body, display and decoration alike).
    TextTheme apply(const QColor &color) const;

    bool operator==(const TextTheme &) const = default;
};

// Geometries and the black (for light backgrounds) and white (for dark
// backgrounds) text themes of one design generation.
struct Typography
{
    TextTheme englishLike;
    TextTheme dense;
    TextTheme tall;
    TextTheme black;
    TextTheme white;
};

namespace TypographyBuilder {

// The Material Design 2014 type scale in the 2021 role names.
Typography material2014();
// The Material 3 type scale, its black and white themes coloured from the scheme.
Typography material2021(const ColorScheme &scheme);

} // namespace TypographyBuilder
