#include "window/framewright.h"

#include "window/single_instance.h"

#include <QJSEngine>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {

// Null again once the window (its parent) is gone.
QPointer<PlatformWindow> &windowObject()
{
    static QPointer<PlatformWindow> object;
    return object;
}

} // namespace

QCoro::Task<> Framewright::ensureInitialized(QQuickWindow *window)
{
    static bool started = false;
    if (started)
        co_return;
    started = true;

    // Lives as long as the window does (the process, in the application).
    auto *object = new PlatformWindow(window, WindowState::getStoragePath(), window);
    windowObject() = object;
    QObject::connect(object, &PlatformWindow::fullscreenChanged, &self(), &Framewright::fullscreenChanged);
    object->receiveArgumentsFrom(SingleInstance::current());
    try {
        co_await object->restore();
    } catch (...) {
        // Start-up goes on with the window as it is.
    }
    // From now on each change of size, place or maximised state is stored
    // soon after it, not only at a clean close.
    if (object)
        object->setSavingOnChange(true);
}

PlatformWindow *Framewright::instance()
{
    return windowObject();
}

Framewright &Framewright::self()
{
    static Framewright *object = new Framewright;
    return *object;
}

Framewright *Framewright::create(QQmlEngine *, QJSEngine *)
{
    Framewright *object = &self();
    QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
    return object;
}

bool Framewright::fullscreen() const
{
    return windowObject() && windowObject()->fullscreen();
}

void Framewright::setIsFullscreen(bool enabled)
{
    if (windowObject())
        windowObject()->setIsFullscreen(enabled);
}
