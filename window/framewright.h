#pragma once

#include "window/platform_window.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
class QQuickWindow;

// The window component: holds the application's window object and publishes
// it to QML as the singleton `Framewright` of module Sonarell.Window
// (`Framewright.fullscreen`, `Framewright.setIsFullscreen(enabled)`,
// `Framewright.captionHeight`).
class Framewright : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY fullscreenChanged FINAL)
    Q_PROPERTY(int captionHeight READ captionHeight CONSTANT FINAL)

public:
    // Once per process (a later call returns at once): makes the window
    // object over window, applies the saved geometry (call it before the
    // window is first shown) and connects the single-instance hand-over of
    // this process (SingleInstance::current()), if any. A state file that
    // cannot be read leaves the window as it is.
    static QCoro::Task<> ensureInitialized(QQuickWindow *window);
    // The window object; null before ensureInitialized().
    static PlatformWindow *instance();

    // The QML singleton: one C++-owned object for every engine.
    static Framewright *create(QQmlEngine *, QJSEngine *);
    static Framewright &self();

    bool fullscreen() const;
    Q_INVOKABLE void setIsFullscreen(bool enabled);
    int captionHeight() const { return PlatformWindow::captionHeight(); }

signals:
    void fullscreenChanged();

private:
    Framewright() = default;
};
