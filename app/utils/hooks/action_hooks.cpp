/*
 * Turns player events into interface changes through the pointers and callbacks held in the
 * environment. Hooks that must wait for the screens go through later(), which runs the step in
 * guarded() when the timer fires. The others call guarded() directly, and a step may call later()
 * again to chain a second wait. The layout is asked for inside the step: desktop steps use the
 * navigator, mobile ones the now-playing bar. The two launch hooks share a pair of counters that
 * let a failure silence a step already waiting. install() connects the hooks to the global action
 * slots.
 */
#include "app/utils/hooks/action_hooks.h"

#include "app/core/configuration/configuration.h"
#include "app/core/intent/intent_actions.h"
#include "app/core/media_player/actions.h"
#include "app/utils/covers/cover_resolver.h"
#include "platform/async.h"

#include <QDebug>
#include <QTimer>

namespace {

// noquote() matters because QDebug would otherwise put the QString in quotation marks.
void printLine(const char *name)
{
    qDebug().noquote() << QStringLiteral("actions: %1").arg(QLatin1String(name));
}

void printLine(const char *name, const QString &argument)
{
    qDebug().noquote() << QStringLiteral("actions: %1: %2").arg(QLatin1String(name), argument);
}

} // namespace

ActionHooks::ActionHooks(Environment environment) : m_environment(std::move(environment))
{
    // Filled in here so that later() can call it without a check; the other members may stay unset
    // and are tested where they are used.
    if (!m_environment.schedule) {
        m_environment.schedule = [](std::chrono::milliseconds delay, QObject *context, std::function<void()> fn) {
            QTimer::singleShot(delay, context, std::move(fn));
        };
    }
}

// Runs fn before it returns, so a caller's lambda may capture its arguments by reference.
void ActionHooks::guarded(const char *name, const std::function<void()> &fn)
{
    try {
        fn();
    } catch (...) {
        platform::printError(QStringLiteral("actions: %1").arg(QLatin1String(name)), std::current_exception());
    }
}

// The step keeps this and name as plain pointers: the hooks must live until the step has run or
// the root view is gone, and name must be a string literal or last as long.
void ActionHooks::later(std::chrono::milliseconds delay, const char *name, std::function<void()> fn)
{
    QObject *context = m_environment.rootView.data();
    // Without a root view there is no window to act on.
    if (!context)
        return;
    // The guard goes inside the timer's function because the caller has long returned when fn
    // runs, and an exception would otherwise escape into the event loop.
    m_environment.schedule(delay, context, [this, name, fn = std::move(fn)] { guarded(name, fn); });
}

bool ActionHooks::desktop() const
{
    return m_environment.isDesktop && m_environment.isDesktop();
}

bool ActionHooks::mobile() const
{
    return m_environment.isMobile && m_environment.isMobile();
}

// A prefix test, so "/now-playing-lyrics" counts as now playing too. True also means that the
// navigator is set.
bool ActionHooks::onNowPlaying() const
{
    return m_environment.navigator && m_environment.navigator->location().startsWith(nowPlaying);
}

// On the desktop the page is pushed at 1000 ms. On mobile the bar is shown at 1000 ms and, if the
// setting asks for it, maximized at 1300 ms.
void ActionHooks::mediaPlayerOpenOnOpen()
{
    printLine("mediaPlayerOpenOnOpen");
    later(settleDelay, "mediaPlayerOpenOnOpen", [this] {
        const bool displayUponPlay = m_environment.settings && m_environment.settings->nowPlayingDisplayUponPlay();
        if (desktop()) {
            if (displayUponPlay && !onNowPlaying() && m_environment.navigator)
                m_environment.navigator->push(nowPlaying);
        } else if (mobile()) {
            if (m_environment.nowPlayingBar)
                m_environment.nowPlayingBar->showNowPlayingBar();
            if (displayUponPlay) {
                later(barDelay, "mediaPlayerOpenOnOpen", [this] {
                    if (m_environment.nowPlayingBar)
                        m_environment.nowPlayingBar->maximizeNowPlayingBar();
                });
            }
        }
    });
}

void ActionHooks::intentPlayOnMediaPlayerOpen()
{
    printLine("intentPlayOnMediaPlayerOpen");
    // Numbers start at 1, so the initial 0 of m_failedIntentOpen matches no open. If open 1 fails
    // and open 2 follows, the step of 1 finds 1 == 1 and stops, while that of 2 finds 1 != 2 and
    // goes on.
    const quint64 open = ++m_intentOpens;
    later(settleDelay, "intentPlayOnMediaPlayerOpen", [this, open] {
        if (m_failedIntentOpen == open)
            return; // it played nothing: nothing to show
        // Unlike mediaPlayerOpenOnOpen(), this does not ask for the display-upon-play setting, and
        // the mobile bar is shown but not maximized.
        if (desktop()) {
            if (!onNowPlaying() && m_environment.navigator)
                m_environment.navigator->push(nowPlaying);
        } else if (mobile()) {
            later(barDelay, "intentPlayOnMediaPlayerOpen", [this] {
                if (m_environment.nowPlayingBar)
                    m_environment.nowPlayingBar->showNowPlayingBar();
            });
        }
    });
}

void ActionHooks::intentPlayOnFailure()
{
    // Cancels no timer: it marks the latest open, and the waiting step compares the number when it
    // fires.
    m_failedIntentOpen = m_intentOpens;
}

// Does nothing on the desktop; on mobile the bar appears after both waits, 1000 + 300 = 1300 ms.
void ActionHooks::intentNotifyOnPlaybackStateRestore()
{
    printLine("intentNotifyOnPlaybackStateRestore");
    later(settleDelay, "intentNotifyOnPlaybackStateRestore", [this] {
        if (mobile()) {
            later(barDelay, "intentNotifyOnPlaybackStateRestore", [this] {
                if (m_environment.nowPlayingBar)
                    m_environment.nowPlayingBar->showNowPlayingBar();
            });
        }
    });
}

void ActionHooks::mediaPlayerUpdateCurrentOnUpdateCurrent(const QString &uri)
{
    printLine("mediaPlayerUpdateCurrentOnUpdateCurrent", uri);
    guarded("mediaPlayerUpdateCurrentOnUpdateCurrent", [this, &uri] {
        CoverResolver *covers = m_environment.covers;
        // A real cover is kept, and with it what the integrations and the palette took from it.
        if (!covers || !covers->isFallback(uri))
            return;
        // The cover goes first, so that whoever is reset after it and asks again does not meet the
        // old fallback.
        covers->reset(uri);
        if (m_environment.resetIntegrations)
            m_environment.resetIntegrations();
        if (m_environment.palette)
            m_environment.palette->resetCurrent();
    });
}

void ActionHooks::mediaPlayerSetCrossfadeDurationPlayerReset()
{
    printLine("mediaPlayerSetCrossfadeDurationPlayerReset");
    guarded("mediaPlayerSetCrossfadeDurationPlayerReset", [this] {
        if (m_environment.palette)
            m_environment.palette->clear();
        if (desktop()) {
            // No check of the navigator here: onNowPlaying() is false without one.
            if (onNowPlaying())
                m_environment.navigator->go(QStringLiteral("/"));
        } else if (mobile()) {
            later(settleDelay, "mediaPlayerSetCrossfadeDurationPlayerReset", [this] {
                if (m_environment.nowPlayingBar) {
                    // Hide before show, so that the bar ends up visible.
                    m_environment.nowPlayingBar->hideBottomNavigationBar();
                    m_environment.nowPlayingBar->showBottomNavigationBar();
                }
            });
        }
    });
}

void ActionHooks::showRefusal(const char *name)
{
    printLine(name);
    guarded(name, [this] {
        if (!m_environment.showMessage)
            return;
        // A missing text becomes an empty string, and the message is still shown.
        const QString title = m_environment.errorTitle ? m_environment.errorTitle() : QString();
        const QString text =
            m_environment.crossfadeExclusiveAudioError ? m_environment.crossfadeExclusiveAudioError() : QString();
        m_environment.showMessage(title, text);
    });
}

void ActionHooks::mediaPlayerSetCrossfadeDurationOnError()
{
    showRefusal("mediaPlayerSetCrossfadeDurationOnError");
}

void ActionHooks::mediaPlayerSetExclusiveAudioOnError()
{
    showRefusal("mediaPlayerSetExclusiveAudioOnError");
}

void ActionHooks::mediaPlayerSetMixOnMix(bool mix)
{
    printLine("mediaPlayerSetMixOnMix", mix ? QStringLiteral("true") : QStringLiteral("false"));
    guarded("mediaPlayerSetMixOnMix", [this, mix] {
        if (!m_environment.settings)
            return;
        ConfigurationChanges changes;
        changes.nowPlayingStartMixAfterEnding = mix;
        // The hook returns without waiting for the write, so the new value may be readable a
        // little later.
        platform::runDetached(m_environment.settings->set(std::move(changes)),
                              QStringLiteral("actions: mediaPlayerSetMixOnMix"));
    });
}

void ActionHooks::install(std::shared_ptr<ActionHooks> hooks)
{
    // Each slot holds its own share of the hooks. A second install() overwrites the same slots,
    // which lets go of the earlier object.
    actions::mediaPlayerOpenOnOpen = [hooks] { hooks->mediaPlayerOpenOnOpen(); };
    actions::intentPlayOnMediaPlayerOpen = [hooks] { hooks->intentPlayOnMediaPlayerOpen(); };
    actions::intentNotifyOnPlaybackStateRestore = [hooks] { hooks->intentNotifyOnPlaybackStateRestore(); };
    // Prints nothing: the message about the failure is the application's,
    // which calls this one first.
    actions::intentPlayOnFailure = [hooks](const actions::IntentFailure &) { hooks->intentPlayOnFailure(); };
    actions::mediaPlayerUpdateCurrentOnUpdateCurrent = [hooks](QString uri) {
        hooks->mediaPlayerUpdateCurrentOnUpdateCurrent(uri);
    };
    actions::mediaPlayerSetCrossfadeDurationPlayerReset = [hooks] {
        hooks->mediaPlayerSetCrossfadeDurationPlayerReset();
    };
    actions::mediaPlayerSetCrossfadeDurationOnError = [hooks] { hooks->mediaPlayerSetCrossfadeDurationOnError(); };
    actions::mediaPlayerSetExclusiveAudioOnError = [hooks] { hooks->mediaPlayerSetExclusiveAudioOnError(); };
    actions::mediaPlayerSetMixOnMix = [hooks](bool mix) { hooks->mediaPlayerSetMixOnMix(mix); };
}
