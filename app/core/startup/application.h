#pragma once

#include "app/core/startup/startup_sequence.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>

#include "app/models/playback_state.h"

#include <chrono>
#include <functional>
#include <memory>

class QQmlApplicationEngine;

class QSocketNotifier;

// The application's start and end: builds the one window, runs the start-up
// steps while the splash view shows, then shows the root view (or the error
// view when a step failed), runs the root view's start after its first frame,
// and turns every way of ending (the window, SIGINT, SIGTERM, the end of the
// session) into one orderly close.
class Application : public QObject
{
    Q_OBJECT

public:
    // How long the root view's start waits for the saved queue or the launch
    // request to open before it goes on; the opening itself runs on.
    static constexpr std::chrono::milliseconds restoreBound{10000};
    // How long after the library's start-up step its stored lists are read
    // at the latest when the root view's first frame has not been drawn.
    static constexpr std::chrono::milliseconds kListsAfterBound{3000};

    // arguments: the command line without the program name.
    explicit Application(QStringList arguments, QObject *parent = nullptr);
    ~Application() override;

    // The steps, in order; tests replace some by name.
    StartupSequence &sequence() { return m_sequence; }
    QQmlApplicationEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window; }

    // Loads the window. When it cannot be built, shows the error view in a
    // window of its own and answers false; when even that fails, answers
    // false with nothing shown (the caller exits non-zero).
    bool createWindow();
    // The same with another window file (tests).
    bool createWindow(const QUrl &main);
    bool errorWindowShown() const { return m_errorWindowShown; }

    // Runs the steps; true when the root view was installed. A failure shows
    // the error view and answers false.
    QCoro::Task<bool> start();

    // Closes the application: the close handler with force, then the window
    // goes and the event loop ends with exitCode. Used by signals and logout.
    QCoro::Task<> shutdown(int exitCode = 0);

    // SIGINT and SIGTERM run shutdown(0) on the event loop.
    void installSignalHandlers();

    // What applies the saved playback state after the root view's first
    // frame (and plays a pending launch request instead of the saved queue).
    using RestoreFunction = std::function<QCoro::Task<>(PlaybackState)>;
    void setRestoreFunction(RestoreFunction restore);
    // Only tests shorten the bound.
    void setRestoreBound(std::chrono::milliseconds bound) { m_restoreBound = bound; }

    // The root view's start has run (after its first frame).
    bool rootStarted() const { return m_rootStarted; }

signals:
    void rootStartFinished();

private:
    void addDefaultSteps();
    void showWindow();
    void onRootFirstFrame();
    // Lets the library read its stored lists (once).
    void releaseLibraryLists();
    QCoro::Task<> runRootStart();
    // One message naming each settings, library or playlists file that was
    // damaged and kept aside at this start (none when all were sound).
    static QCoro::Task<> showFilesSetAside();
    // Says once (while on screen) that a scan stopped on a full disk.
    void showDiskFull();

    QStringList m_arguments;
    StartupSequence m_sequence;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    QStringList m_loadErrors;
    bool m_errorWindowShown = false;
    bool m_rootStarted = false;
    // The root view's first frame has been taken up.
    bool m_rootFirstFrameSeen = false;
    // Whether the message of a scan stopped by a full disk is on screen.
    bool m_diskFullShown = false;
    bool m_shuttingDown = false;
    // When the splash's first frame was drawn (ms since process start), for
    // measurements only; -1 until then.
    qint64 m_splashFrameMs = -1;
    // Finished once the library may read its stored lists.
    std::shared_ptr<QPromise<void>> m_rootShown;
    QSocketNotifier *m_signalNotifier = nullptr;
    RestoreFunction m_restore;
    std::chrono::milliseconds m_restoreBound = restoreBound;
};

// The process entry: claims the single instance, then starts the
// application. Returns the process's exit code.
int runApplication(int argc, char **argv);
