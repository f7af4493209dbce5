#pragma once

#include "layouts/src/theme/m2_theme.h"
#include "layouts/src/utils/layouts.h"
#include "layouts/src/utils/window_insets.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QPointer>
#include <QVariantMap>

// Puts the theme a widget test asks for in force: Material 2 light, mobile
// or desktop, another design generation or other durations.
class WidgetTestHost : public QObject
{
    Q_OBJECT

public:
    // Keys: mobile (bool), dark (bool), standard (int), variant (int),
    // fast/medium/slow (milliseconds).
    Q_INVOKABLE void useTheme(const QVariantMap &options)
    {
        ThemeBuildContext context;
        context.variant = options.value("mobile").toBool() ? LayoutVariant::mobile : LayoutVariant::desktop;
        AnimationDuration durations;
        if (options.contains("fast"))
            durations.fast = std::chrono::milliseconds(options.value("fast").toInt());
        if (options.contains("medium"))
            durations.medium = std::chrono::milliseconds(options.value("medium").toInt());
        if (options.contains("slow"))
            durations.slow = std::chrono::milliseconds(options.value("slow").toInt());
        const bool dark = options.value("dark").toBool();
        ThemeData data = createM2Theme(QColor::fromRgba(dark ? 0xFF8A5CFF : 0xFF651FFF), context,
                                       dark ? ThemeMode::dark : ThemeMode::light, durations);
        if (options.contains("standard"))
            data.extensions.materialStandard = MaterialStandard{options.value("standard").toInt()};
        if (options.contains("variant"))
            data.extensions.layoutVariant = LayoutVariantThemeExtension{LayoutVariant(options.value("variant").toInt())};
        auto *theme = new Theme(std::move(data), this);
        Layouts::instance().setTheme(theme);
        if (m_previous)
            m_previous->deleteLater();
        m_previous = theme;
    }

    // A mouse event at a point of an item with the exact button state given
    // (Qt Quick Test's own events carry one button at a time). type: 0
    // press, 1 release, 2 move.
    Q_INVOKABLE void mouse(QQuickItem *item, int type, qreal x, qreal y, int button, int buttons)
    {
        if (!item || !item->window())
            return;
        const QPointF scene = item->mapToScene(QPointF(x, y));
        const QEvent::Type kind = type == 0 ? QEvent::MouseButtonPress
            : type == 1                     ? QEvent::MouseButtonRelease
                                            : QEvent::MouseMove;
        QMouseEvent event(kind, scene, scene, item->window()->mapToGlobal(scene), Qt::MouseButton(button),
                          Qt::MouseButtons(buttons), Qt::NoModifier);
        QCoreApplication::sendEvent(item->window(), &event);
    }

    Q_INVOKABLE void setBottomInset(qreal bottom) { WindowInsets::instance().setBottom(bottom); }

private:
    QPointer<Theme> m_previous;
};
