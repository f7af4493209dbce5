#pragma once

// What the tests that start the whole program inside their own process
// share: a throw-away home, the saved playback state stored before the start
// and read back after the close, the program's close in order, its own start,
// and a look along the window's visual tree.

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/startup/tests/throw_away_home.h"
#include "app/models/playback_state.h"
#include "app/ui/router/router.h"
#include "testing/wait_for.h"
#include "window/framewright.h"

#include <QGuiApplication>
#include <QList>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <utility>

namespace programrun {

// A saved queue of a few hundred items (300, `playableAt` each), the 138th
// current, at volume 64: long enough that an empty one stored over it shows.
inline PlaybackState savedQueue(const std::function<Playable(int)> &playableAt)
{
    PlaybackState state;
    for (int i = 0; i < 300; ++i)
        state.playables << playableAt(i);
    state.index = 137;
    state.volume = 64.0;
    return state;
}

// Stores `state` as the saved playback state in the settings in `config`, as
// a previous run left it, and closes the settings' database again.
inline void storePlaybackState(const QString &config, const PlaybackState &state)
{
    Configuration store(config);
    testsupport::waitFor(store.refresh());
    ConfigurationChanges changes;
    changes.mediaPlayerPlaybackState = state;
    testsupport::waitFor(store.set(std::move(changes)));
    testsupport::waitFor(store.database().close());
}

// The saved playback state as the settings in `config` hold it now, read
// afresh (after the program's close, what the next run would restore).
inline PlaybackState storedPlaybackState(const QString &config)
{
    Configuration reader(config);
    testsupport::waitFor(reader.refresh());
    return reader.mediaPlayerPlaybackState();
}

// Whether the library runs no refresh or scan pass now (the start's own
// refresh runs on after the start has ended).
inline bool libraryIdle()
{
    if (!ApplicationMediaLibrary::isInitialized())
        return true;
    const ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    return !library.refreshing() && !library.scanning();
}

// Closes the program's window as the user does, without asking; whether it
// is gone. The program refuses a close while its library is being refreshed
// and shows a warning that waits for the user: the close is asked for once
// the refresh has ended (false when it has not within a minute).
inline bool closeProgram()
{
    PlatformWindow *window = Framewright::instance();
    if (!window)
        return false;
    if (!QTest::qWaitFor(libraryIdle, 60000))
        return false;
    testsupport::waitFor(window->requestClose(false));
    return window->isDestroyed();
}

// Runs `Test` inside an application named and styled as the program starts
// itself.
template<typename Test>
int runAsTheProgram(int argc, char **argv)
{
    QGuiApplication::setApplicationName(QStringLiteral("Sonarell"));
    QGuiApplication::setOrganizationName(QStringLiteral("Sonarell"));
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    Test test;
    return QTest::qExec(&test, argc, argv);
}

// The visible items along the visual tree (delegates of views have no
// object parent), depth first, that pass `test`.
inline void collectVisible(QQuickItem *from, const std::function<bool(QQuickItem *)> &test, QList<QQuickItem *> &out)
{
    if (!from || !from->isVisible() || from->opacity() <= 0)
        return;
    if (test(from))
        out << from;
    for (QQuickItem *child : from->childItems())
        collectVisible(child, test, out);
}

inline QQuickItem *firstVisible(QQuickItem *from, const std::function<bool(QQuickItem *)> &test)
{
    QList<QQuickItem *> found;
    collectVisible(from, test, found);
    return found.isEmpty() ? nullptr : found.first();
}

// The first visible item of that object name in the window (or below `from`).
inline QQuickItem *namedIn(QQuickWindow *window, const QString &name, QQuickItem *from = nullptr)
{
    return firstVisible(from ? from : window->contentItem(),
                        [&](QQuickItem *item) { return item->objectName() == name; });
}

// The page on top of the navigator that shows the current location.
inline QQuickItem *topPageIn(QQuickWindow *window)
{
    const Router::Navigator navigator = Router::instance().navigator();
    QQuickItem *stack = namedIn(window, navigator == Router::Navigator::Root   ? QStringLiteral("rootStack")
                                        : navigator == Router::Navigator::Home ? QStringLiteral("homeStack")
                                                                               : QStringLiteral("libraryStack"));
    return stack ? stack->property("currentItem").value<QQuickItem *>() : nullptr;
}

// Every navigator has ended its transition.
inline bool navigatorsIdle(QQuickWindow *window)
{
    for (const char *name : {"rootStack", "homeStack", "libraryStack"}) {
        QQuickItem *stack = namedIn(window, QString::fromLatin1(name));
        if (stack && stack->property("busy").toBool())
            return false;
    }
    return true;
}

} // namespace programrun
