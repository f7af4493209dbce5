#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QtGlobal>

// The colour that stands in for a genre's picture, chosen from its name, and
// the colour of text drawn on it. Pure functions.
namespace genre_colors {

// Jenkins' one-at-a-time hash over the name's UTF-16 code units (32-bit
// arithmetic), kept to its low 30 bits; 1 instead of 0.
quint32 nameHash(const QString &name);

// The 19 primary Material swatches, in order: red, pink, purple, deep purple,
// indigo, blue, light blue, cyan, teal, green, light green, lime, yellow,
// amber, orange, deep orange, brown, grey, blue grey.
const QList<QColor> &swatches();

// The swatch of the name: its hash modulo 19. The empty name is pink.
QColor color(const QString &name);

// The relative luminance of a colour (sRGB, 0 to 1).
double luminance(const QColor &color);

// The contrast ratio of two opaque colours (1 to 21).
double contrast(const QColor &a, const QColor &b);

// Black or white, whichever contrasts more with the colour (black from a
// relative luminance of about 0.18 up): every swatch then carries its name
// at 4.5:1 or more.
QColor textColor(const QColor &background);

// The colours every genre page carries: white and the colour 54 % of the
// way from white to black.
const QList<QColor> &palette();

} // namespace genre_colors
