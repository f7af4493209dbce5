/*
 * Forwards the shortcuts' actions to the application's singletons. These are looked up at the
 * moment of the call, so the object's own state is just a guarded pointer to the window. Closing
 * and the two refresh methods first check that their target exists; the other actions go straight
 * to the instance. Work that is a coroutine is detached, so the key press returns before that work
 * has ended.
 */
#include "app/core/startup/application_shortcuts.h"

#include "app/core/media_library/application_media_library.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/ui/media_library/library_frame.h"
#include "app/ui/router/router.h"
#include "app/ui/sonarell/app_view.h"
#include "platform/async.h"

ApplicationShortcutActions::ApplicationShortcutActions(QQuickWindow *window, QObject *parent)
    : ShortcutActions(parent)
    , m_window(window)
{
}

void ApplicationShortcutActions::playOrPause()
{
    MediaPlayer::instance().requestPlayOrPause();
}

void ApplicationShortcutActions::next()
{
    MediaPlayer::instance().requestNext();
}

void ApplicationShortcutActions::previous()
{
    MediaPlayer::instance().requestPrevious();
}

void ApplicationShortcutActions::focusSearch()
{
    LibraryFrame::instance().focusSearch();
}

void ApplicationShortcutActions::requestClose()
{
    // The same path as the window's own close button: the window refuses
    // the close event and runs the close flow.
    if (m_window)
        m_window->close();
}

bool ApplicationShortcutActions::refreshing() const
{
    // The test comes first because the short circuit keeps instance() from being reached before
    // the library is initialised; until then the answer is false.
    return ApplicationMediaLibrary::isInitialized() && ApplicationMediaLibrary::instance().refreshing();
}

void ApplicationShortcutActions::refresh()
{
    if (ApplicationMediaLibrary::isInitialized())
        platform::runDetached(ApplicationMediaLibrary::instance().refresh(), QStringLiteral("refresh"));
}

void ApplicationShortcutActions::showMessage(const QString &title, const QString &subtitle)
{
    // Nothing here waits for the detached task, so the caller can't learn when the message was
    // closed.
    platform::runDetached(AppView::instance().showMessage(title, subtitle,
                                                          StringExtensions::uppercase(Localization::instance().OK)),
                          QStringLiteral("message"));
}

bool ApplicationShortcutActions::canPop() const
{
    return Router::instance().canPop();
}

void ApplicationShortcutActions::pop()
{
    Router::instance().pop();
}

void ApplicationShortcutActions::go(const QString &location)
{
    Router::instance().go(location);
}
