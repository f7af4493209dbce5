#pragma once

#include "platform/json_store.h"
#include "window/saved_window_state.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>
#include <optional>

#include <QQuickWindow>

// Keeps the geometry of the application's window across runs in one JSON
// file, "WindowState.JSON" under HOME/.config/<application>/, written through
// a JsonStore (atomic, with a backup copy).
//
// What is saved is the normal geometry (never the maximised or fullscreen
// size) with the maximised flag. Where the platform can neither read nor set
// window positions (Wayland), the size and the flag are kept and the saved x
// and y stay as they were.
class WindowState : public QObject
{
    Q_OBJECT

public:
    // "com.brackenfold.sonarell".
    static QString application();
    // HOME/.config/com.brackenfold.sonarell/WindowState.JSON; empty when HOME
    // is not set.
    static QString getStoragePath();

    // The state of window kept in the file at storagePath (empty: nothing is
    // read, and every save fails).
    WindowState(QQuickWindow *window, QString storagePath, QObject *parent = nullptr);
    ~WindowState() override;

    QQuickWindow *window() const { return m_window; }
    const QString &storagePath() const { return m_storagePath; }

    // Whether window positions can be read and set here (false on Wayland).
    bool positionsKnown() const { return m_positionsKnown; }
    void setPositionsKnown(bool known) { m_positionsKnown = known; }

    // The geometry of the state file. A file that holds no complete geometry
    // (damaged, cut short, a member missing or mistyped) gives its backup's;
    // none when neither has one, or without a storage path.
    QCoro::Task<std::optional<SavedWindowState>> savedWindowState();

    // Reads the saved geometry and applies it to the window: moved onto the
    // primary screen when no screen shows it any more, maximised when it was
    // (as the window is shown, or at once when it is visible already). Meant
    // to run before the window is first shown. Yields what was read.
    QCoro::Task<std::optional<SavedWindowState>> restore();

    // Writes the window's current geometry to the state file and prints it.
    // Throws when there is no storage path, no window or the write fails.
    QCoro::Task<> save();

    // Whether every change of the kept geometry (a move or resize ended, the
    // window maximised or restored) is written to the file soon after, so a
    // crash loses none of it; off by default (save() only).
    void setSavingOnChange(bool on);
    bool savingOnChange() const { return m_savingOnChange; }
    // Milliseconds between the last change and its writing.
    static constexpr int saveDelayMs = 500;

    // The window's last normal geometry known (also while it is maximised).
    std::optional<QRect> normalGeometry() const { return m_normalGeometry; }

    // Whether restore() gave the window a saved geometry.
    bool geometryRestored() const { return m_geometryRestored; }

    // The geometry save() would write now, given what the file holds.
    SavedWindowState currentState(const std::optional<SavedWindowState> &saved) const;

    // Where a saved geometry goes on the given screens (available areas, the
    // primary one first): unchanged while some screen shows enough of it to be
    // grabbed, else moved onto the primary screen, centred and shrunk to fit.
    static QRect fitToScreens(const QRect &geometry, const QList<QRect> &screens);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the window is maximised once it is neither minimised nor
    // fullscreen any more.
    bool lastMaximized() const { return m_lastMaximized; }
    // Full screen was asked for: until it is left (endFullscreen()), the
    // states the desktop passes through (a maximised window restored for a
    // moment on the way) leave the maximised state and the normal geometry
    // to keep as they were. A normal window's geometry is kept as it is now.
    void expectFullscreen();
    // Full screen is left: the states reported from now on are the window's,
    // beginning with the one it has now.
    void endFullscreen();
    bool inFullscreen() const { return m_inFullscreen; }

private:
    void onWindowStateChanged(Qt::WindowState state);
    void commitNormalGeometry();
    void changed();

    QPointer<QQuickWindow> m_window;
    QString m_storagePath;
    std::unique_ptr<platform::JsonStore> m_storage;
    bool m_positionsKnown = true;
    // The last geometry the window had in its normal state. Committed a moment
    // after a move or resize, so the first resize of a maximisation (which
    // some window managers report before the state) is not taken for it.
    std::optional<QRect> m_normalGeometry;
    QTimer m_normalGeometryCommit;
    bool m_lastMaximized = false;
    bool m_maximizeOnShow = false;
    bool m_inFullscreen = false;
    bool m_savingOnChange = false;
    QTimer m_saveSoon;
    bool m_geometryRestored = false;
};
