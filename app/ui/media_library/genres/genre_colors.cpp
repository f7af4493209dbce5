/*
 * Gives a genre a stable background colour drawn from its name and the text colour that reads best
 * on it. color() hashes the name and takes the remainder as an index into swatches(); textColor()
 * compares contrast(), which rests on luminance(). Nothing here changes after set-up: the lists
 * are local statics, built on first use and handed out by reference.
 */
#include "app/ui/media_library/genres/genre_colors.h"

#include <algorithm>
#include <cmath>

namespace genre_colors {

quint32 nameHash(const QString &name)
{
    quint32 hash = 0;
    for (const QChar unit : name) {
        hash += unit.unicode();
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    // Thirty bits fit a positive int. An empty name skips the loop and stays 0, so it returns 1.
    hash &= 0x3fffffffu;
    return hash == 0 ? 1 : hash;
}

const QList<QColor> &swatches()
{
    // The order decides which genre gets which colour: moving or inserting an entry recolours
    // existing genres.
    static const QList<QColor> list = {
        QColor(0xF4, 0x43, 0x36), // red
        QColor(0xE9, 0x1E, 0x63), // pink
        QColor(0x9C, 0x27, 0xB0), // purple
        QColor(0x67, 0x3A, 0xB7), // deep purple
        QColor(0x3F, 0x51, 0xB5), // indigo
        QColor(0x21, 0x96, 0xF3), // blue
        QColor(0x03, 0xA9, 0xF4), // light blue
        QColor(0x00, 0xBC, 0xD4), // cyan
        QColor(0x00, 0x96, 0x88), // teal
        QColor(0x4C, 0xAF, 0x50), // green
        QColor(0x8B, 0xC3, 0x4A), // light green
        QColor(0xCD, 0xDC, 0x39), // lime
        QColor(0xFF, 0xEB, 0x3B), // yellow
        QColor(0xFF, 0xC1, 0x07), // amber
        QColor(0xFF, 0x98, 0x00), // orange
        QColor(0xFF, 0x57, 0x22), // deep orange
        QColor(0x79, 0x55, 0x48), // brown
        QColor(0x9E, 0x9E, 0x9E), // grey
        QColor(0x60, 0x7D, 0x8B), // blue grey
    };
    return list;
}

QColor color(const QString &name)
{
    const QList<QColor> &list = swatches();
    // The remainder is taken unsigned, so it is a valid index. "a" hashes to 170824770, which
    // leaves 7 modulo 19: cyan.
    return list.at(int(nameHash(name) % quint32(list.size())));
}

double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Adding 0.05 keeps the divisor above zero for black: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor textColor(const QColor &background)
{
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(background, black) >= contrast(background, white) ? black : white;
}

const QList<QColor> &palette()
{
    // 54 % of the way from white (255) to black: 255 * 0.46, rounded.
    static const QList<QColor> colors = {QColor(Qt::white), QColor(117, 117, 117)};
    return colors;
}

} // namespace genre_colors
