#pragma once

#include "layouts/src/theme/theme.h"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

// The layout toolkit's process-wide state, the QML singleton `Layouts`: the
// theme in force (which the application sets from its theme state; a default
// Material 2 light theme until then), the height of the caption strip the
// window host draws (0 until the host sets it; always 0 on Linux), the
// navigation hook back controls call, and the shared colour tests.
class Layouts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Theme *theme READ theme WRITE setTheme NOTIFY themeChanged FINAL)
    Q_PROPERTY(qreal captionHeight READ captionHeight WRITE setCaptionHeight NOTIFY captionHeightChanged FINAL)

public:
    static Layouts &instance();
    static Layouts *create(QQmlEngine *, QJSEngine *);

    // Never null: the theme set last, or the default theme while none is set
    // (or the one set was destroyed).
    Theme *theme() const;
    void setTheme(Theme *theme);

    qreal captionHeight() const { return m_captionHeight; }
    void setCaptionHeight(qreal height);

    // Asks the navigation to leave the current page when it can: emits
    // popRequested(), which the application's router answers.
    Q_INVOKABLE void pop();

    // The toolkit's brightness test (relative luminance above 0.5 is light);
    // an absent colour counts as the fallback.
    Q_INVOKABLE bool isDark(const QColor &color, bool fallbackDark = false) const;
    Q_INVOKABLE bool isLight(const QColor &color, bool fallbackDark = false) const;
    // a mixed towards b by t, each channel linearly.
    Q_INVOKABLE QColor lerpColor(const QColor &a, const QColor &b, qreal t) const;
    Q_INVOKABLE QColor withOpacity(const QColor &color, qreal opacity) const;
    // Secondary text where nothing else sets its colour: the foreground (as
    // drawn on the background) faded towards the background no further
    // than 40 % and than a contrast of 4.5:1 with it allows. Opaque.
    Q_INVOKABLE QColor secondaryText(const QColor &foreground, const QColor &background) const;
    // The font with its letter case as written, whatever case the Controls
    // style gives the control it is set on (Material upper-cases buttons).
    Q_INVOKABLE QFont mixedCase(const QFont &font) const;
    // The medium length of the durations built last, in milliseconds; 300
    // before the first theme is built.
    Q_INVOKABLE int activeMediumDuration() const;
    // Whether a view is a section of a scroll view rather than a box: its
    // `sliver` property when it declares one, else whether its type name
    // begins with "Sliver". A missing view counts as a section.
    Q_INVOKABLE bool isSliver(QObject *view) const;
    // Views call this when the theme names a layout family they do not build
    // (tablet, or none): prints the programming error once per view kind and
    // variant.
    Q_INVOKABLE void reportUnbuiltVariant(const QString &view, int variant) const;

signals:
    void themeChanged();
    void captionHeightChanged();
    void popRequested();

private:
    Layouts();

    QPointer<Theme> m_theme;
    std::unique_ptr<Theme> m_default;
    qreal m_captionHeight = 0;
};
