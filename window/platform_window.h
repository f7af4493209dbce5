#pragma once

#include "window/window_state.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QQuickCloseEvent;
class SingleInstance;

// The application's window object: acts on the application's QQuickWindow
// (minimum size, fullscreen, destroy), reports its state changes, runs the
// close sequence for every close the window refuses, and hands the arguments
// of a later launch to the single-instance handler.
class PlatformWindow : public WindowState
{
    Q_OBJECT

public:
    // Answers whether the window may close; force asks to close even when the
    // application would rather not.
    using WindowCloseHandler = std::function<QCoro::Task<bool>(bool force)>;
    // Receives the arguments of a later launch of the application.
    using SingleInstanceArgumentsHandler = std::function<QCoro::Task<>(QStringList arguments)>;

    PlatformWindow(QQuickWindow *window, QString storagePath, QObject *parent = nullptr);
    ~PlatformWindow() override;

    void setWindowCloseHandler(WindowCloseHandler handler);
    void setSingleInstanceArgumentsHandler(SingleInstanceArgumentsHandler handler);
    bool hasWindowCloseHandler() const { return bool(m_closeHandler); }
    bool hasSingleInstanceArgumentsHandler() const { return bool(m_argumentsHandler); }

    // The smallest size the user can give the window, in logical pixels;
    // shrunk to the available area of a smaller screen less the window's
    // title bar and frame, so the window (also maximised) fits the screen.
    void setMinimumSize(const QSizeF &size);
    QSizeF requestedMinimumSize() const { return m_minimumSize; }

    // The size of a window that had no saved geometry (the first start):
    // within the available area of its screen and no smaller than the
    // minimum. A window restored from its saved geometry keeps it.
    void setDefaultSize(const QSizeF &size);

    void setIsFullscreen(bool enabled);
    bool fullscreen() const;

    // Closes the window for good; the application ends with its last window.
    void destroy();
    bool isDestroyed() const { return m_destroyed; }

    // The height of a caption strip of our own: none on Linux, where the
    // desktop draws the window's title bar.
    static constexpr int captionHeight() { return 0; }

    // The close sequence: saves the window geometry (an error is printed and
    // the sequence goes on), asks the close handler (with force) and destroys
    // the window unless the handler answers false. Every close the user asks
    // of the window runs it with force false; the close handler alone keeps
    // two close flows apart.
    QCoro::Task<> requestClose(bool force = false);

    // Calls the single-instance handler with arguments without waiting for it;
    // dropped (and printed) while no handler is installed.
    void deliverArguments(const QStringList &arguments);
    // Delivers what instance receives from later launches.
    void receiveArgumentsFrom(SingleInstance *instance);

signals:
    // The window's state changes, in this order for one change.
    void minimizedChanged(bool minimized);
    void maximizedChanged(bool maximized);
    void fullscreenChanged(bool fullscreen);
    // Moves and resizes: the position first, then the whole rectangle.
    void positionChanged(const QPointF &position);
    void rectChanged(const QRectF &rect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onClosing(QQuickCloseEvent *event);
    void applyMinimumSize();
    // Whether the window is full screen or on its way out of it (not yet
    // framed again by the desktop at a size other than the screen's): its
    // frame margins then say nothing of the frame it will have.
    bool settlingFromFullscreen();
    // The desktop has restored the window from the maximised state.
    void restoredFromMaximized();
    // Asks for the normal geometry from before full screen while the
    // desktop's restore takes the window elsewhere.
    void restoreNormalGeometry();
    // A normal, framed window whose size with the frame exceeds the screen's
    // available area.
    bool tooLargeForTheScreen() const;
    // Moves and shrinks a normal window so that it and its frame lie inside
    // area (the screen's available geometry).
    void fitInside(const QRect &area, const QMargins &frame, const QSize &available);

    WindowCloseHandler m_closeHandler;
    SingleInstanceArgumentsHandler m_argumentsHandler;
    // Arguments of later launches that came before the handler.
    QList<QStringList> m_waitingArguments;
    QSizeF m_minimumSize;
    // The frame margins the minimum was last fitted with.
    QMargins m_appliedFrame;
    bool m_destroyed = false;
    // Whether the window was maximised when it was made full screen here;
    // empty while it is not.
    std::optional<bool> m_maximizedBeforeFullscreen;
    // Full screen was left and the desktop has not framed the window again.
    bool m_leavingFullscreen = false;
    // Full screen was left for the maximised state, which the desktop has
    // not reported yet.
    bool m_awaitingMaximized = false;
    // Ends that wait for a desktop that reports nothing (the window asked
    // for the state it has).
    QTimer m_awaitingTimer;
    // The window's state is being asked for here (its changes are not the
    // desktop's reports).
    bool m_askingForState = false;
    // The window came back from full screen maximised: once restored, it is
    // given its normal geometry from before.
    bool m_normalAfterFullscreen = false;
    // How many more times the normal geometry is asked for after a restore.
    int m_restoringNormal = 0;
};
