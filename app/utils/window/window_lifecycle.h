#pragma once

#include "app/models/playback_state.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// Connects the window's two application-level events to the application: a
// request to close the window, and the arguments a later launch hands over.
// Every way of closing (the window, Ctrl+Q, SIGINT, SIGTERM, the end of the
// session) goes through windowCloseHandler, which runs one close flow at a
// time: a request that arrives while one runs gets that flow's answer, and
// once a close has been granted every later request is granted at once
// without saving or disposing again.
class WindowLifecycle : public QObject
{
    Q_OBJECT

public:
    // What the handler acts on; main fills it with the application's objects,
    // tests with their own.
    struct Dependencies
    {
        // The library's scan is running.
        std::function<bool()> refreshing;
        // Shows the warning that the library is being refreshed; completes
        // when the dialog has been closed.
        std::function<QCoro::Task<>()> showRefreshingDialog;
        // Closes that warning while it is shown: a forced close does not
        // wait for the user.
        std::function<void()> closeRefreshingDialog;
        // The saved part of the player's current state.
        std::function<PlaybackState()> playbackState;
        // Stores it as the setting MEDIA_PLAYER_PLAYBACK_STATE.
        std::function<QCoro::Task<>(PlaybackState)> storePlaybackState;
        // Disposes the media-player coordinator.
        std::function<QCoro::Task<>()> disposePlayer;
        // The saved playback state has been handed to the player; before
        // that the current state is empty and must not be stored.
        std::function<bool()> restored;
        // Plays a request of a later launch.
        std::function<QCoro::Task<>(QString)> play;
        // Completes when no tag save runs any more.
        std::function<QCoro::Task<>()> waitForSaves;
        // Ends the requests from outside still being opened (a bounded
        // wait): one that has opened something shows all it opened, a
        // folder all its files; nothing is opened after it.
        std::function<QCoro::Task<>()> endRequests;
    };

    static constexpr std::chrono::milliseconds disposeTimeout{2000};
    static constexpr std::chrono::milliseconds settleDelay{1000};

    static WindowLifecycle &instance();

    explicit WindowLifecycle(QObject *parent = nullptr);

    void setDependencies(Dependencies dependencies);
    // Only tests shorten the waits.
    void setDelays(std::chrono::milliseconds dispose, std::chrono::milliseconds settle);

    // Answers whether the window may close. While the library scans and force
    // is false: shows the warning, answers false once it is closed. Otherwise
    // lets a running tag save end (a forced close waits at most
    // disposeTimeout), ends the requests being opened, stores the playback
    // state (only when it had been restored as the close began), disposes
    // the player (waiting at most disposeTimeout), waits settleDelay and
    // answers true. An error is printed and the answer is true. A forced
    // request while the warning of a refused one is shown closes the
    // warning and closes at once; the refused request answers false, and
    // every other waiting request gets the forced one's answer.
    QCoro::Task<bool> windowCloseHandler(bool force = false);

    // Plays the first argument that is not an option ("-x", "--x"); the
    // others are ignored, an empty list does nothing. Errors are printed.
    QCoro::Task<> singleInstanceArgumentsHandler(QStringList arguments);

    // A close has been granted; the application is going down.
    bool closing() const { return m_granted; }
    // A close flow runs, or one has been granted.
    bool closeUnderWay() const { return m_running || m_granted; }

signals:
    // The running close flow ended with this answer.
    void answered(bool answer);

private:
    QCoro::Task<bool> runCloseFlow(bool force);
    QCoro::Task<> waitForSaves(bool force);

    Dependencies m_dependencies;
    std::chrono::milliseconds m_disposeTimeout = disposeTimeout;
    std::chrono::milliseconds m_settleDelay = settleDelay;
    bool m_running = false;
    bool m_granted = false;
    // The running flow waits for the user to close the warning.
    bool m_warningShown = false;
    // Counts flows: a refused flow that a forced one took over from no
    // longer answers for the others.
    quint64 m_flow = 0;
};
