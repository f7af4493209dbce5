#pragma once

#include "layouts/src/theme/layout_enums.h"

#include <QColor>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <stdexcept>

class QJSEngine;
class QQmlEngine;
class Theme;

// A layout family that has no views of its own (tablet, or a theme that
// names none) reached a metric that depends on it: a programming error.
class NotImplementedError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// Edge insets in logical pixels.
struct EdgeInsets
{
    Q_GADGET
    QML_VALUE_TYPE(edgeInsets)
    Q_PROPERTY(qreal left MEMBER left FINAL)
    Q_PROPERTY(qreal top MEMBER top FINAL)
    Q_PROPERTY(qreal right MEMBER right FINAL)
    Q_PROPERTY(qreal bottom MEMBER bottom FINAL)

public:
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;

    bool operator==(const EdgeInsets &) const = default;
};

// The layout family and the design generation every view decides its layout
// from, read from the theme in force at the root of the window (the one the
// theme state publishes to the layout toolkit). Nothing is cached: a new
// theme is seen by the next call. Before the theme state has published a
// theme, the toolkit's default theme answers: desktop, Material 2, so code
// that runs before the window (the close handler during the splash) gets an
// answer instead of an error.
namespace rendering {

// The root theme; never null.
const Theme &rootTheme();

// The root theme's layout variant, or none when it carries no such extension.
std::optional<LayoutVariant> layoutVariant();
// The root theme's design generation; 0 when it carries none.
int materialStandard();

bool isDesktop();
bool isTablet();
bool isMobile();
bool isMaterial2();
bool isMaterial3();
bool isMaterial3OrGreater();

// Metrics by layout variant: desktop / mobile values; tablet and a theme
// without a known variant throw NotImplementedError.
double margin();
double linearTileHeight();
double albumTileWidth();
double albumTileHeight();
// Desktop: none; mobile: the top safe-area inset + margin + 56 above and 64 below.
EdgeInsets mediaLibraryScrollViewBuilderPadding();

// 12 under Material 3, 8 under Material 2, 0 without a design generation.
double textButtonPadding();
// The height of the caption the window host draws: 0 on Linux.
double captionHeight();

// Button captions: unchanged under Material 3 or later, else upper case
// while the language is "en_US".
QString label(const QString &text);

} // namespace rendering

// The QML singleton `Rendering` of module Sonarell.Utils: the predicates and
// metrics above as properties that notify when the theme changes. A metric
// read under a variant that has no value prints the programming error and
// gives the desktop value, so a view never breaks on it. `label` is a
// function property: `Rendering.label("Cancel")` in a binding follows both
// the design generation and the language.
class Rendering : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isDesktop READ isDesktop NOTIFY changed FINAL)
    Q_PROPERTY(bool isTablet READ isTablet NOTIFY changed FINAL)
    Q_PROPERTY(bool isMobile READ isMobile NOTIFY changed FINAL)
    Q_PROPERTY(bool isMaterial2 READ isMaterial2 NOTIFY changed FINAL)
    Q_PROPERTY(bool isMaterial3 READ isMaterial3 NOTIFY changed FINAL)
    Q_PROPERTY(bool isMaterial3OrGreater READ isMaterial3OrGreater NOTIFY changed FINAL)
    Q_PROPERTY(qreal margin READ margin NOTIFY changed FINAL)
    Q_PROPERTY(qreal linearTileHeight READ linearTileHeight NOTIFY changed FINAL)
    Q_PROPERTY(qreal albumTileWidth READ albumTileWidth NOTIFY changed FINAL)
    Q_PROPERTY(qreal albumTileHeight READ albumTileHeight NOTIFY changed FINAL)
    Q_PROPERTY(EdgeInsets mediaLibraryScrollViewBuilderPadding READ mediaLibraryScrollViewBuilderPadding NOTIFY changed FINAL)
    Q_PROPERTY(qreal libraryFloatingButtonClearance READ libraryFloatingButtonClearance NOTIFY changed FINAL)
    Q_PROPERTY(qreal textButtonPadding READ textButtonPadding NOTIFY changed FINAL)
    Q_PROPERTY(qreal captionHeight READ captionHeight NOTIFY captionHeightChanged FINAL)
    Q_PROPERTY(QJSValue label READ labelFunction NOTIFY labelChanged FINAL)

public:
    static Rendering &instance();
    static Rendering *create(QQmlEngine *engine, QJSEngine *);

    bool isDesktop() const { return rendering::isDesktop(); }
    bool isTablet() const { return rendering::isTablet(); }
    bool isMobile() const { return rendering::isMobile(); }
    bool isMaterial2() const { return rendering::isMaterial2(); }
    bool isMaterial3() const { return rendering::isMaterial3(); }
    bool isMaterial3OrGreater() const { return rendering::isMaterial3OrGreater(); }
    qreal margin() const;
    qreal linearTileHeight() const;
    qreal albumTileWidth() const;
    qreal albumTileHeight() const;
    EdgeInsets mediaLibraryScrollViewBuilderPadding() const;
    // The room a library tab's scrolling view leaves after its last row or
    // tile on the desktop, so that the floating button at the foot of the
    // tab (56 high, 16 from the edges) covers none of them once scrolled to
    // the end: 16 + 56 + 16.
    qreal libraryFloatingButtonClearance() const { return rendering::isMobile() ? 0 : 88; }
    qreal textButtonPadding() const { return rendering::textButtonPadding(); }
    qreal captionHeight() const { return rendering::captionHeight(); }

    // The caption as label() gives it now.
    Q_INVOKABLE QString labelText(const QString &text) const { return rendering::label(text); }
    QJSValue labelFunction();
    // The colour, or the fallback when the colour is unset.
    Q_INVOKABLE QColor colorOr(const QColor &color, const QColor &fallback) const
    {
        return color.isValid() ? color : fallback;
    }

signals:
    void changed();
    void captionHeightChanged();
    void labelChanged();

private:
    Rendering();
    void attach(QJSEngine *engine);

    QPointer<QJSEngine> m_engine;
    QJSValue m_label;
};
