/*
 * Holds the colours of one theme as a plain value that C++ fills field by field and QML can read
 * as a value type. The state is one brightness flag and a flat set of independent colours, and no
 * setter ties them together, so whoever fills a scheme has to keep brightness and colours in step.
 * Two schemes can be blended into a third or compared as a whole.
 */
#pragma once

#include "layouts/src/theme/theme_extensions.h"

#include <QColor>
#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// A colour scheme with the Material 3 colour roles. A role that a scheme does
// not define is an invalid (absent) colour; the theme builders resolve the
// stand-ins they document.
struct ColorScheme
{
    // A gadget has no signals, so a change to one field notifies nobody; QML sees new colours when
    // the object that hands out the scheme announces a new value. Each colour needs both a
    // property here and the field of the same name below.
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(bool dark READ isDark FINAL)
    Q_PROPERTY(QColor primary MEMBER primary FINAL)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary FINAL)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer FINAL)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer FINAL)
    Q_PROPERTY(QColor secondary MEMBER secondary FINAL)
    Q_PROPERTY(QColor onSecondary MEMBER onSecondary FINAL)
    Q_PROPERTY(QColor secondaryContainer MEMBER secondaryContainer FINAL)
    Q_PROPERTY(QColor onSecondaryContainer MEMBER onSecondaryContainer FINAL)
    Q_PROPERTY(QColor tertiary MEMBER tertiary FINAL)
    Q_PROPERTY(QColor onTertiary MEMBER onTertiary FINAL)
    Q_PROPERTY(QColor tertiaryContainer MEMBER tertiaryContainer FINAL)
    Q_PROPERTY(QColor onTertiaryContainer MEMBER onTertiaryContainer FINAL)
    Q_PROPERTY(QColor error MEMBER error FINAL)
    Q_PROPERTY(QColor onError MEMBER onError FINAL)
    Q_PROPERTY(QColor errorContainer MEMBER errorContainer FINAL)
    Q_PROPERTY(QColor onErrorContainer MEMBER onErrorContainer FINAL)
    Q_PROPERTY(QColor background MEMBER background FINAL)
    Q_PROPERTY(QColor onBackground MEMBER onBackground FINAL)
    Q_PROPERTY(QColor surface MEMBER surface FINAL)
    Q_PROPERTY(QColor onSurface MEMBER onSurface FINAL)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant FINAL)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant FINAL)
    Q_PROPERTY(QColor surfaceDim MEMBER surfaceDim FINAL)
    Q_PROPERTY(QColor surfaceBright MEMBER surfaceBright FINAL)
    Q_PROPERTY(QColor surfaceContainerLowest MEMBER surfaceContainerLowest FINAL)
    Q_PROPERTY(QColor surfaceContainerLow MEMBER surfaceContainerLow FINAL)
    Q_PROPERTY(QColor surfaceContainer MEMBER surfaceContainer FINAL)
    Q_PROPERTY(QColor surfaceContainerHigh MEMBER surfaceContainerHigh FINAL)
    Q_PROPERTY(QColor surfaceContainerHighest MEMBER surfaceContainerHighest FINAL)
    Q_PROPERTY(QColor outline MEMBER outline FINAL)
    Q_PROPERTY(QColor outlineVariant MEMBER outlineVariant FINAL)
    Q_PROPERTY(QColor shadow MEMBER shadow FINAL)
    Q_PROPERTY(QColor scrim MEMBER scrim FINAL)
    Q_PROPERTY(QColor inverseSurface MEMBER inverseSurface FINAL)
    Q_PROPERTY(QColor onInverseSurface MEMBER onInverseSurface FINAL)
    Q_PROPERTY(QColor inversePrimary MEMBER inversePrimary FINAL)
    Q_PROPERTY(QColor surfaceTint MEMBER surfaceTint FINAL)

public:
    // Q_GADGET leaves the access level private, hence the public label before the fields. QML does
    // not see this enum itself, only the read-only property dark derived from it.
    themecolors::Brightness brightness = themecolors::Brightness::light;
    // A default-constructed QColor is invalid, which is how a role counts as absent until it is
    // assigned. Invalid is not the same as transparent: a transparent colour is valid and counts
    // as defined.
    QColor primary;
    QColor onPrimary;
    QColor primaryContainer;
    QColor onPrimaryContainer;
    QColor secondary;
    QColor onSecondary;
    QColor secondaryContainer;
    QColor onSecondaryContainer;
    QColor tertiary;
    QColor onTertiary;
    QColor tertiaryContainer;
    QColor onTertiaryContainer;
    QColor error;
    QColor onError;
    QColor errorContainer;
    QColor onErrorContainer;
    QColor background;
    QColor onBackground;
    QColor surface;
    QColor onSurface;
    QColor surfaceVariant;
    QColor onSurfaceVariant;
    QColor surfaceDim;
    QColor surfaceBright;
    QColor surfaceContainerLowest;
    QColor surfaceContainerLow;
    QColor surfaceContainer;
    QColor surfaceContainerHigh;
    QColor surfaceContainerHighest;
    QColor outline;
    QColor outlineVariant;
    QColor shadow;
    QColor scrim;
    QColor inverseSurface;
    QColor onInverseSurface;
    QColor inversePrimary;
    QColor surfaceTint;

    // Computed on each call, so it cannot fall out of step with brightness.
    bool isDark() const { return brightness == themecolors::Brightness::dark; }
    // Every role interpolated; the brightness is the other scheme's from t 0.5 on.
    ColorScheme lerp(const ColorScheme &other, double t) const;
    // Compares the brightness and every colour, and takes in new fields by itself, unlike lerp.
    // QColor compares its colour spec and components, so the same red held as RGB and as HSV
    // counts as different.
    bool operator==(const ColorScheme &) const = default;
};
