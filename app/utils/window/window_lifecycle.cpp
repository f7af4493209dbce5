/*
 * Runs the application's close sequence as a coroutine and passes a later launch's request to
 * playback, through callbacks that are tested before use, so an unset one skips its step.
 * windowCloseHandler decides whether a request starts a flow, joins the running one or takes it
 * over; runCloseFlow does the steps and gives the answer, which the answered signal carries to the
 * waiting requests. The dependencies must be set before the first request.
 */
#include "app/utils/window/window_lifecycle.h"

#include "platform/async.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QDebug>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWindowLifecycle, "sonarell.windowlifecycle")

WindowLifecycle &WindowLifecycle::instance()
{
    static WindowLifecycle *lifecycle = new WindowLifecycle; // lives until the process ends
    return *lifecycle;
}

WindowLifecycle::WindowLifecycle(QObject *parent)
    : QObject(parent)
{
}

void WindowLifecycle::setDependencies(Dependencies dependencies)
{
    // Not to be replaced while a flow runs: runCloseFlow keeps a reference to this member across
    // its suspensions and would go on with the new callbacks.
    m_dependencies = std::move(dependencies);
}

void WindowLifecycle::setDelays(std::chrono::milliseconds dispose, std::chrono::milliseconds settle)
{
    // This limit also bounds a forced close's wait for tag saves.
    m_disposeTimeout = dispose;
    m_settleDelay = settle;
}

QCoro::Task<bool> WindowLifecycle::windowCloseHandler(bool force)
{
    if (m_granted)
        co_return true;
    // A forced request also waits here when the running flow is past the warning: force takes over
    // a refused close, not one already shutting down.
    if (m_running && !(force && m_warningShown)) {
        // One flow at a time: this request gets the running flow's answer.
        const bool answer = co_await qCoro(this, &WindowLifecycle::answered);
        co_return answer;
    }
    if (m_running) {
        // Forced (a signal, the end of the session) while a refused close
        // waits on its warning: the warning goes and this flow closes.
        qCInfo(lcWindowLifecycle) << "A forced close while the refresh warning is shown: closing it.";
        // Cleared before the new flow suspends, so a second forced request fails the test above
        // and waits for this flow.
        m_warningShown = false;
        if (m_dependencies.closeRefreshingDialog)
            m_dependencies.closeRefreshingDialog();
    }
    // If refused flow 1 is resumed once this is 2, it finds 1 != 2 and leaves without touching
    // m_running or emitting.
    const quint64 flow = ++m_flow;
    m_running = true;
    const bool answer = co_await runCloseFlow(force);
    if (flow != m_flow)
        co_return false; // a forced flow took over and answers for the others
    // The state is final before the signal, since whoever it wakes may ask again at once.
    m_running = false;
    if (answer)
        m_granted = true;
    emit answered(answer);
    co_return answer;
}

QCoro::Task<bool> WindowLifecycle::runCloseFlow(bool force)
{
    const Dependencies &d = m_dependencies;
    try {
        if (!force && d.refreshing && d.refreshing()) {
            qCInfo(lcWindowLifecycle) << "The library is being refreshed: the close is refused.";
            if (d.showRefreshingDialog) {
                m_warningShown = true;
                // The failure is kept so that m_warningShown is cleared first; rethrown, it
                // reaches the outer catch, and the close goes on to the disposal.
                std::exception_ptr failure;
                try {
                    co_await d.showRefreshingDialog();
                } catch (...) {
                    failure = std::current_exception();
                }
                m_warningShown = false;
                if (failure)
                    std::rethrow_exception(failure);
            }
            co_return false;
        }
        // A tag save cut short loses the user's edit: let it end first.
        co_await waitForSaves(force);
        // Taken first: a restore that a request held up may end while the
        // request ends, and show what the user did not ask for.
        const bool restored = d.restored && d.restored();
        if (d.endRequests) {
            // Caught separately, so that a failure here does not skip storing the playback state.
            try {
                co_await d.endRequests();
            } catch (...) {
                platform::printError(lcWindowLifecycle(), QStringLiteral("windowCloseHandler: requests"),
                                     std::current_exception());
            }
        }
        if (restored) {
            if (d.playbackState && d.storePlaybackState) {
                PlaybackState state = d.playbackState();
                co_await d.storePlaybackState(std::move(state));
            }
        } else {
            qCInfo(lcWindowLifecycle) << "The saved playback state was not restored yet; it is kept as it is.";
        }
    } catch (...) {
        platform::printError(lcWindowLifecycle(), QStringLiteral("windowCloseHandler"), std::current_exception());
    }
    // Outside the try above: an error while storing must not keep the player from being disposed.
    try {
        if (d.disposePlayer)
            co_await platform::withTimeout(d.disposePlayer(), m_disposeTimeout);
    } catch (...) {
        platform::printError(lcWindowLifecycle(), QStringLiteral("windowCloseHandler: dispose"), std::current_exception());
    }
    if (m_settleDelay.count() > 0)
        co_await QCoro::sleepFor(m_settleDelay);
    co_return true;
}

QCoro::Task<> WindowLifecycle::waitForSaves(bool force)
{
    if (!m_dependencies.waitForSaves)
        co_return;
    try {
        if (force)
            co_await platform::withTimeout(m_dependencies.waitForSaves(), m_disposeTimeout);
        else
            co_await m_dependencies.waitForSaves();
    } catch (...) {
        platform::printError(lcWindowLifecycle(), QStringLiteral("windowCloseHandler: saves"), std::current_exception());
    }
}

QCoro::Task<> WindowLifecycle::singleInstanceArgumentsHandler(QStringList arguments)
{
    QString request;
    for (const QString &argument : std::as_const(arguments)) {
        // For "--x a.flac b.flac" the request is "a.flac".
        if (!argument.startsWith(u'-')) {
            request = argument;
            break;
        }
    }
    if (request.isEmpty() || !m_dependencies.play)
        co_return;
    try {
        co_await m_dependencies.play(request);
    } catch (...) {
        platform::printError(lcWindowLifecycle(), QStringLiteral("singleInstanceArgumentsHandler"), std::current_exception());
    }
}
