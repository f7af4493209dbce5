#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class Configuration;
class CoverResolver;

// What the hooks need of the navigation: the current location (of the
// innermost pushed route) and the two ways to change it.
class HookNavigator
{
public:
    virtual ~HookNavigator() = default;
    virtual QString location() const = 0;
    virtual void push(const QString &location) = 0;
    virtual void go(const QString &location) = 0;
};

// The mobile now-playing registry, as far as the hooks call it. Every call
// does nothing while its receiver is not registered.
class HookNowPlayingBar
{
public:
    virtual ~HookNowPlayingBar() = default;
    virtual void showNowPlayingBar() = 0;
    virtual void maximizeNowPlayingBar() = 0;
    virtual void hideBottomNavigationBar() = 0;
    virtual void showBottomNavigationBar() = 0;
};

// The now-playing colours, as far as the hooks call them.
class HookPalette
{
public:
    virtual ~HookPalette() = default;
    // Forgets the item whose colours are shown, so that they are taken again.
    virtual void resetCurrent() = 0;
    // Drops the colours and the current item.
    virtual void clear() = 0;
};

// The interface's reactions to what the media player did: navigation after a
// queue was opened, the error message of a refused crossfade or exclusive
// audio change, the cover look-up again after the current item's tags were
// read, and the stored mix setting. Each hook prints "actions: <name>" (with
// ": <argument>" where it takes one) first, and catches and prints whatever
// fails inside it: nothing reaches the player. Delayed steps are timers tied
// to the root view: once it is gone none of them fires.
class ActionHooks
{
public:
    // Runs fn after delay unless context is destroyed first.
    using Scheduler = std::function<void(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)>;

    struct Environment
    {
        HookNavigator *navigator = nullptr;
        // Real settings; read when a step runs.
        Configuration *settings = nullptr;
        // Owner of the delayed steps: the root view.
        QPointer<QObject> rootView;
        // Unset: QTimer::singleShot.
        Scheduler schedule;
        // The layout predicates, read when a step runs.
        std::function<bool()> isDesktop;
        std::function<bool()> isMobile;
        // Shows the message dialog (title, text); not awaited.
        std::function<void(const QString &, const QString &)> showMessage;
        // The texts of the refused-change message.
        std::function<QString()> errorTitle;
        std::function<QString()> crossfadeExclusiveAudioError;
        HookNowPlayingBar *nowPlayingBar = nullptr;
        HookPalette *palette = nullptr;
        CoverResolver *covers = nullptr;
        // Make the integrations (rich presence, the media-player service)
        // publish the current item again.
        std::function<void()> resetIntegrations;
    };

    static inline const QString nowPlaying = QStringLiteral("/now-playing");
    static constexpr std::chrono::milliseconds settleDelay{1000};
    static constexpr std::chrono::milliseconds barDelay{300};

    explicit ActionHooks(Environment environment);

    void mediaPlayerOpenOnOpen();
    void intentPlayOnMediaPlayerOpen();
    void intentNotifyOnPlaybackStateRestore();
    // A launch request played nothing: the now-playing page or bar that its
    // open asked for, if still to come, is not shown (nothing plays there).
    void intentPlayOnFailure();
    void mediaPlayerUpdateCurrentOnUpdateCurrent(const QString &uri);
    void mediaPlayerSetCrossfadeDurationPlayerReset();
    void mediaPlayerSetCrossfadeDurationOnError();
    void mediaPlayerSetExclusiveAudioOnError();
    void mediaPlayerSetMixOnMix(bool mix);

    // Assigns the player's and the launch requests' hook slots to these
    // hooks (the hooks object stays alive as long as a slot holds it).
    static void install(std::shared_ptr<ActionHooks> hooks);

private:
    // Runs fn later, on the root view's timer; caught and printed.
    void later(std::chrono::milliseconds delay, const char *name, std::function<void()> fn);
    // Runs fn now; caught and printed.
    void guarded(const char *name, const std::function<void()> &fn);
    bool desktop() const;
    bool mobile() const;
    bool onNowPlaying() const;
    void showRefusal(const char *name);

    Environment m_environment;
    // Launch-request opens so far, and the last of them that failed.
    quint64 m_intentOpens = 0;
    quint64 m_failedIntentOpen = 0;
};
