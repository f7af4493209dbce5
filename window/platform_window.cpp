#include "window/platform_window.h"

#include "platform/async.h"
#include "window/single_instance.h"

#include <QDebug>
#include <QEvent>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcWindow, "sonarell.window")

} // namespace

PlatformWindow::PlatformWindow(QQuickWindow *window, QString storagePath, QObject *parent)
    : WindowState(window, std::move(storagePath), parent)
{
    if (!window)
        return;
    connect(window, &QWindow::windowStateChanged, this, [this] {
        const Qt::WindowStates states = this->window()->windowStates();
        emit minimizedChanged(bool(states & Qt::WindowMinimized));
        emit maximizedChanged(bool(states & Qt::WindowMaximized));
        emit fullscreenChanged(bool(states & Qt::WindowFullScreen));
        if (m_askingForState)
            return;
        if (states & (Qt::WindowFullScreen | Qt::WindowMinimized))
            return;
        if (states & Qt::WindowMaximized) {
            // The desktop reports the window maximised again after full
            // screen, which it asked for: the desktop took it through the
            // normal state on the way (at the size it had in full screen) and
            // may keep that as the geometry to restore it to.
            if (std::exchange(m_awaitingMaximized, false)) {
                m_normalAfterFullscreen = true;
                m_awaitingTimer.stop();
                endFullscreen();
            }
        } else if (!m_awaitingMaximized && !m_maximizedBeforeFullscreen) {
            // (On its way into full screen, the desktop may report the
            // window in neither state for a moment: no restore.)
            restoredFromMaximized();
        }
    });
    connect(window, &QWindow::screenChanged, this, &PlatformWindow::applyMinimumSize);
    m_awaitingTimer.setSingleShot(true);
    m_awaitingTimer.setInterval(1000);
    connect(&m_awaitingTimer, &QTimer::timeout, this, [this] {
        if (std::exchange(m_awaitingMaximized, false))
            endFullscreen();
    });
}

PlatformWindow::~PlatformWindow() = default;

void PlatformWindow::setWindowCloseHandler(WindowCloseHandler handler)
{
    m_closeHandler = std::move(handler);
}

void PlatformWindow::setSingleInstanceArgumentsHandler(SingleInstanceArgumentsHandler handler)
{
    m_argumentsHandler = std::move(handler);
    if (!m_argumentsHandler || m_waitingArguments.isEmpty())
        return;
    // Lists taken before there was a handler, in their order.
    QMetaObject::invokeMethod(this, [this] {
        const QList<QStringList> waiting = std::exchange(m_waitingArguments, {});
        for (const QStringList &arguments : waiting)
            deliverArguments(arguments);
    }, Qt::QueuedConnection);
}

void PlatformWindow::setMinimumSize(const QSizeF &size)
{
    m_minimumSize = size;
    applyMinimumSize();
}

void PlatformWindow::applyMinimumSize()
{
    QQuickWindow *window = this->window();
    if (!window || m_minimumSize.isEmpty())
        return;
    QSize size = m_minimumSize.toSize();
    // A screen smaller than the minimum would leave the window larger than
    // the screen: the minimum shrinks to what the screen offers, less the
    // desktop's title bar and frame around the window (known once the
    // window is shown; applied again then).
    QScreen *screen = window->screen();
    // A full-screen window has no frame; the one it had is the one to leave
    // room for.
    const bool settling = settlingFromFullscreen();
    const QMargins frame = settling ? m_appliedFrame : window->frameMargins();
    const QSize available = screen ? screen->availableSize().shrunkBy(frame) : QSize();
    const bool fits = available.isValid() && !available.isEmpty();
    if (fits)
        size = size.boundedTo(available);
    // The smaller minimum first: the desktop holds a window to the minimum
    // it last heard of, and would keep one asked to shrink below it at its
    // old size.
    if (window->minimumSize() != size)
        window->setMinimumSize(size);
    // A normal window that does not fit (its first or saved size with the
    // frame) comes back inside the area.
    const Qt::WindowStates states = window->windowStates();
    if (fits && !settling && window->isVisible()
        && !(states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        fitInside(screen->availableGeometry(), frame, available);
}

bool PlatformWindow::tooLargeForTheScreen() const
{
    const QQuickWindow *window = this->window();
    if (!window || m_minimumSize.isEmpty() || !window->isVisible())
        return false;
    const QMargins frame = window->frameMargins();
    // Only once the desktop's frame is known, and for a normal window.
    if (frame.isNull() || (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return false;
    const QScreen *screen = window->screen();
    const QSize available = screen ? screen->availableSize().shrunkBy(frame) : QSize();
    if (!available.isValid() || available.isEmpty())
        return false;
    return window->width() > available.width() || window->height() > available.height();
}

void PlatformWindow::fitInside(const QRect &area, const QMargins &frame, const QSize &available)
{
    QQuickWindow *window = this->window();
    const QSize size = window->size().boundedTo(available);
    QRect outer(window->position() - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    if (size == window->size() && area.contains(outer))
        return;
    if (size != window->size())
        window->resize(size);
    outer.moveLeft(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    window->setFramePosition(outer.topLeft());
}

void PlatformWindow::setDefaultSize(const QSizeF &size)
{
    QQuickWindow *window = this->window();
    if (!window || geometryRestored() || size.isEmpty())
        return;
    QSize wanted = size.toSize();
    if (QScreen *screen = window->screen()) {
        const QSize available = screen->availableSize();
        if (available.isValid() && !available.isEmpty())
            wanted = wanted.boundedTo(available);
    }
    window->resize(wanted.expandedTo(window->minimumSize()));
}

void PlatformWindow::setIsFullscreen(bool enabled)
{
    QQuickWindow *window = this->window();
    if (!window || enabled == fullscreen())
        return;
    if (enabled) {
        // Full screen over the maximised state, which the window keeps: the
        // desktop is not asked to restore the window first (which it reports
        // as a normal window for a moment), and leaving full screen gives
        // back the state the window had. A window still on its way back to
        // the maximised state (a third tap soon after the second) counts as
        // maximised.
        const bool maximized = std::exchange(m_awaitingMaximized, false)
            || (window->windowStates() & Qt::WindowMaximized);
        m_leavingFullscreen = false;
        m_awaitingTimer.stop();
        m_restoringNormal = 0;
        m_maximizedBeforeFullscreen = maximized;
        expectFullscreen();
        m_askingForState = true;
        window->setWindowStates(maximized ? Qt::WindowMaximized | Qt::WindowFullScreen : Qt::WindowFullScreen);
        window->setVisible(true);
        m_askingForState = false;
        window->requestActivate();
        return;
    }
    const bool maximized = m_maximizedBeforeFullscreen.value_or(lastMaximized());
    m_maximizedBeforeFullscreen.reset();
    // Back to the maximised state, the desktop may take the window through
    // the normal state on the way (reported as such): until it reports the
    // window maximised, the state and geometry to keep stay those from
    // before. A desktop that reports nothing (the window asked for that
    // state) leaves it so for a second.
    if (maximized) {
        m_awaitingTimer.start();
    } else {
        endFullscreen();
    }
    // Until the desktop has framed the window again, the minimum and the fit
    // wait for the frame.
    m_leavingFullscreen = true;
    m_awaitingMaximized = maximized;
    m_askingForState = true;
    if (maximized)
        window->showMaximized();
    else
        window->showNormal();
    m_askingForState = false;
}

void PlatformWindow::restoredFromMaximized()
{
    if (!std::exchange(m_normalAfterFullscreen, false))
        return;
    // The desktop may still be on its way to the geometry it restores to:
    // the window's own is asked for again while the desktop's moves give it
    // the whole screen, a few times at most.
    m_restoringNormal = 3;
    restoreNormalGeometry();
}

void PlatformWindow::restoreNormalGeometry()
{
    QQuickWindow *window = this->window();
    const std::optional<QRect> normal = normalGeometry();
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen || !normal || normal->isEmpty() || m_maximizedBeforeFullscreen
        || (window->windowStates() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        m_restoringNormal = 0;
        return;
    }
    // What the desktop lost gives the window the whole available area (as
    // when maximised); a geometry of the user's stays.
    const QSize outer = window->geometry().marginsAdded(window->frameMargins()).size();
    const QSize area = screen->availableSize();
    if (outer.width() < area.width() || outer.height() < area.height())
        return;
    if (positionsKnown() ? window->geometry() == *normal : window->size() == normal->size())
        return;
    --m_restoringNormal;
    // A minimum the window was given while maximised (with a smaller frame)
    // would hold it at the larger size: the smaller one first.
    const QSize minimum = window->minimumSize().boundedTo(normal->size());
    if (minimum != window->minimumSize())
        window->setMinimumSize(minimum);
    if (positionsKnown())
        window->setGeometry(*normal);
    else
        window->resize(normal->size());
}

bool PlatformWindow::settlingFromFullscreen()
{
    QQuickWindow *window = this->window();
    if (!window)
        return false;
    const Qt::WindowStates states = window->windowStates();
    if (states & Qt::WindowFullScreen)
        return true;
    if (!m_leavingFullscreen)
        return inFullscreen();
    // Out once the desktop has framed the window again at a size other than
    // the screen's.
    const QScreen *screen = window->screen();
    const bool framed = !window->frameMargins().isNull() || (states & Qt::WindowMaximized);
    if (framed && !(screen && window->geometry() == screen->geometry()))
        m_leavingFullscreen = false;
    return m_leavingFullscreen;
}

bool PlatformWindow::fullscreen() const
{
    return window() && (window()->windowStates() & Qt::WindowFullScreen);
}

void PlatformWindow::destroy()
{
    QQuickWindow *window = this->window();
    m_destroyed = true;
    if (!window)
        return;
    // The close event now passes; the application ends with its last window.
    // Queued, in case a close of the window is still being handled.
    QMetaObject::invokeMethod(window, &QWindow::close, Qt::QueuedConnection);
}

QCoro::Task<> PlatformWindow::requestClose(bool force)
{
    QPointer<PlatformWindow> self(this);
    try {
        co_await save();
    } catch (...) {
        platform::printError(lcWindow(), QStringLiteral("PlatformWindow.close: save"), std::current_exception());
    }
    if (!self)
        co_return;
    bool mayClose = true;
    if (m_closeHandler) {
        // A copy: the handler may be replaced while it runs.
        WindowCloseHandler handler = m_closeHandler;
        mayClose = co_await handler(force);
    }
    if (mayClose && self)
        self->destroy();
}

void PlatformWindow::deliverArguments(const QStringList &arguments)
{
    if (!m_argumentsHandler) {
        // Start-up has not come that far: they are played once it has.
        qCInfo(lcWindow).noquote() << "PlatformWindow: no handler yet; keeping the arguments of a later launch:"
                                   << arguments.join(u' ');
        m_waitingArguments.append(arguments);
        return;
    }
    platform::runDetached(m_argumentsHandler(arguments), QStringLiteral("PlatformWindow.singleInstanceArgumentsHandler"));
}

void PlatformWindow::receiveArgumentsFrom(SingleInstance *instance)
{
    if (instance)
        connect(instance, &SingleInstance::argumentsReceived, this, &PlatformWindow::deliverArguments);
}

bool PlatformWindow::eventFilter(QObject *watched, QEvent *event)
{
    QQuickWindow *window = this->window();
    if (watched == window && window) {
        switch (event->type()) {
        case QEvent::Close:
            if (!m_destroyed) {
                // Refused here; the close sequence decides and destroys the
                // window when the application agrees.
                event->ignore();
                // Started once this close has ended, so the window can be
                // closed again by the sequence.
                QMetaObject::invokeMethod(
                    this,
                    [this] { platform::runDetached(requestClose(false), QStringLiteral("PlatformWindow.close")); },
                    Qt::QueuedConnection);
                return true;
            }
            break;
        case QEvent::Expose:
            // The frame the desktop put around the window is known now.
            if (!settlingFromFullscreen() && !m_minimumSize.isEmpty() && window->frameMargins() != m_appliedFrame) {
                m_appliedFrame = window->frameMargins();
                applyMinimumSize();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize: {
            if (settlingFromFullscreen()) {
                // A full-screen window has no frame: the minimum and the fit
                // wait until the desktop has framed it again.
            } else if (!m_minimumSize.isEmpty() && window->frameMargins() != m_appliedFrame) {
                m_appliedFrame = window->frameMargins();
                applyMinimumSize();
            } else if (event->type() == QEvent::Resize && tooLargeForTheScreen()) {
                // The desktop gave the window a size that, with its frame,
                // does not fit the screen: it kept the window at its first
                // size after the fit (it still held the window to the
                // larger minimum it knew when the fit reached it, as a busy
                // desktop may), or it was asked for it. Fitted again.
                applyMinimumSize();
            }
            if (m_restoringNormal)
                restoreNormalGeometry();
            const QRect geometry = window->geometry();
            emit positionChanged(QPointF(geometry.topLeft()));
            emit rectChanged(QRectF(geometry));
            break;
        }
        default:
            break;
        }
    }
    return WindowState::eventFilter(watched, event);
}
