/*
 * Works out the collapsing mobile header from plain numbers and keeps no state. m2() or m3() gives
 * the sizes for a window, headerHeight() turns an expanded height into the height at a scroll
 * offset, and subtitleLines() fits text into the details band.
 */
#include "layouts/src/screens/hero_content_screen/hero_mobile_geometry.h"

#include <QtMath>

#include <algorithm>

HeroMobileGeometry::HeroMobileGeometry(QObject *parent)
    : QObject(parent)
{
}

HeroMobileMetrics HeroMobileGeometry::m2(qreal width, qreal height, qreal topPadding)
{
    HeroMobileMetrics metrics;
    const qreal cap = height * 5.0 / 7.0;
    metrics.expandedHeight = width - topPadding + detailsBandHeight;
    metrics.heroHeight = width;
    // With width 400, height 700 and no padding, 528 exceeds the cap of 500, so the header becomes
    // 500 and the hero 372.
    if (metrics.expandedHeight > cap) {
        metrics.expandedHeight = cap;
        metrics.heroHeight = cap - detailsBandHeight + topPadding;
    }
    metrics.expandedHeight = std::max<qreal>(0, metrics.expandedHeight);
    metrics.heroHeight = std::max<qreal>(0, metrics.heroHeight);
    metrics.buttonsRowY = std::max<qreal>(0, metrics.heroHeight - 32);
    metrics.heroLimit = metrics.expandedHeight - topPadding - detailsThreshold;
    return metrics;
}

HeroMobileMetrics HeroMobileGeometry::m3(qreal width, qreal height, qreal topPadding, bool hasHero)
{
    HeroMobileMetrics metrics;
    if (hasHero) {
        metrics.expandedHeight = width - topPadding;
        // Width 400, height 630 and padding 24 give 472 against 450, so the expanded height
        // becomes 354 and the hero 378.
        if (width - topPadding + 96 > height * 5.0 / 7.0)
            metrics.expandedHeight = height * 5.0 / 7.0 - 96;
        metrics.expandedHeight = std::max<qreal>(0, metrics.expandedHeight);
        metrics.heroHeight = metrics.expandedHeight + topPadding;
    }
    metrics.heroLimit = metrics.expandedHeight - topPadding - detailsThreshold;
    return metrics;
}

int HeroMobileGeometry::subtitleLines(qreal titleHeight, qreal gap, qreal lineHeight)
{
    const qreal inside = detailsBandHeight - 2 * detailsBandPadding - titleHeight - gap;
    // The negated comparisons also turn NaN into 0 lines.
    if (!(lineHeight > 0) || !(inside > 0))
        return 0;
    return int(qFloor(inside / lineHeight));
}

qreal HeroMobileGeometry::headerHeight(qreal expandedHeight, qreal toolbarHeight, qreal topPadding, qreal offset)
{
    // A negative offset counts as 0, so overscrolling does not stretch the header.
    return std::max(toolbarHeight + topPadding, expandedHeight + topPadding - std::max<qreal>(0, offset));
}
