#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// The sizes of the mobile hero page's collapsing header, from the window's
// size and the top padding t (the status bar; 0 on a Linux desktop).
//
// Material 2: the header is the hero (W high) over a 128-high details band;
// on a short window it is at most five sevenths of the height, and the hero
// gives up what is missing. Material 3: the hero alone, W − t high, capped at
// five sevenths of the height less the 96 of the title block. Heights never
// go below 0, however short the window.
struct HeroMobileMetrics
{
    Q_GADGET
    QML_VALUE_TYPE(heroMobileMetrics)
    Q_PROPERTY(qreal expandedHeight MEMBER expandedHeight FINAL)
    Q_PROPERTY(qreal heroHeight MEMBER heroHeight FINAL)
    Q_PROPERTY(qreal buttonsRowY MEMBER buttonsRowY FINAL)
    Q_PROPERTY(qreal heroLimit MEMBER heroLimit FINAL)

public:
    // The app bar's expanded height (without t).
    qreal expandedHeight = 0;
    // The hero picture's height (Material 3: expandedHeight + t).
    qreal heroHeight = 0;
    // Material 2: the top of the header's floating buttons' row.
    qreal buttonsRowY = 0;
    // The scroll offset from which the hero counts as out of view.
    qreal heroLimit = 0;

    bool operator==(const HeroMobileMetrics &) const = default;
};

class HeroMobileGeometry : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal detailsBandHeight READ bandHeight CONSTANT FINAL)
    Q_PROPERTY(qreal detailsBandPadding READ bandPadding CONSTANT FINAL)
    Q_PROPERTY(qreal detailsThreshold READ threshold CONSTANT FINAL)

public:
    static constexpr qreal detailsBandHeight = 128;
    static constexpr qreal detailsBandPadding = 16;
    // Below this offset the Material 2 details band and buttons show.
    static constexpr qreal detailsThreshold = 36;

    qreal bandHeight() const { return detailsBandHeight; }
    qreal bandPadding() const { return detailsBandPadding; }
    qreal threshold() const { return detailsThreshold; }

    explicit HeroMobileGeometry(QObject *parent = nullptr);

    Q_INVOKABLE static HeroMobileMetrics m2(qreal width, qreal height, qreal topPadding);
    // Without a hero the expanded height is absent (0 here).
    Q_INVOKABLE static HeroMobileMetrics m3(qreal width, qreal height, qreal topPadding, bool hasHero = true);
    // How many subtitle lines fit in the details band under a title of
    // titleHeight and a gap: never fewer than 0.
    Q_INVOKABLE static int subtitleLines(qreal titleHeight, qreal gap, qreal lineHeight);
    // The header's height at a scroll offset: the expanded height shrinking
    // with the offset, down to the toolbar (both with t added).
    Q_INVOKABLE static qreal headerHeight(qreal expandedHeight, qreal toolbarHeight, qreal topPadding, qreal offset);
};
