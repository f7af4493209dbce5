#pragma once

#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

// Where the mobile layouts' far-apart views meet: the mobile now-playing
// bars (Material 3 and Material 2), the library screen and the library shell
// register themselves after their first frame, and everybody else calls the
// operations, which forward to what is registered and skip what is not. On
// the desktop nothing registers and every call does nothing.
//
// Registered views are QML items called by name: the bars provide
// maximizeNowPlayingBar(), minimizeNowPlayingBar(), closeSlidingUpPanel() and
// the properties `maximized` and `slidingUpPanelOpened`; the screen
// mobileShiftMediaLibraryRefreshButton() and
// mobileUnshiftMediaLibraryRefreshButton(); the shell
// mobileShowNowPlayingBar(), mobileHideNowPlayingBar(),
// mobileShowBottomNavigationBar(), mobileHideBottomNavigationBar() and
// mobileSetBottomNavigationBarVisibility(fraction). A slot lets go of a view
// that is destroyed, so a call never reaches a dead view.
class NowPlayingMobileNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *m3NowPlayingBar READ m3NowPlayingBar WRITE setM3NowPlayingBar NOTIFY registrationsChanged FINAL)
    Q_PROPERTY(QObject *m2NowPlayingBar READ m2NowPlayingBar WRITE setM2NowPlayingBar NOTIFY registrationsChanged FINAL)
    Q_PROPERTY(QObject *mediaLibraryScreen READ mediaLibraryScreen WRITE setMediaLibraryScreen NOTIFY registrationsChanged FINAL)
    Q_PROPERTY(QObject *mediaLibraryShellRoute READ mediaLibraryShellRoute WRITE setMediaLibraryShellRoute
                   NOTIFY registrationsChanged FINAL)
    Q_PROPERTY(bool maximized READ maximized FINAL)
    Q_PROPERTY(bool slidingUpPanelOpened READ slidingUpPanelOpened FINAL)

public:
    // Made at first use; lives until the process ends.
    static NowPlayingMobileNotifier &instance();
    static NowPlayingMobileNotifier *create(QQmlEngine *, QJSEngine *);

    QObject *m3NowPlayingBar() const { return m_m3Bar; }
    void setM3NowPlayingBar(QObject *view);
    QObject *m2NowPlayingBar() const { return m_m2Bar; }
    void setM2NowPlayingBar(QObject *view);
    QObject *mediaLibraryScreen() const { return m_screen; }
    void setMediaLibraryScreen(QObject *view);
    QObject *mediaLibraryShellRoute() const { return m_shell; }
    void setMediaLibraryShellRoute(QObject *view);

    // Library shell shows the bar, then the screen shifts its refresh button.
    Q_INVOKABLE void showNowPlayingBar();
    Q_INVOKABLE void hideNowPlayingBar();
    // Material 3 bar, then Material 2 bar.
    Q_INVOKABLE void maximizeNowPlayingBar();
    Q_INVOKABLE void minimizeNowPlayingBar();
    Q_INVOKABLE void closeSlidingUpPanel();
    // The Material 3 bar's answer when it says true, else the Material 2
    // bar's; false with neither.
    bool maximized() const;
    bool slidingUpPanelOpened() const;
    Q_INVOKABLE void showBottomNavigationBar();
    Q_INVOKABLE void hideBottomNavigationBar();
    // The navigation bar's visible fraction, 0 to 1 (limited to that range).
    Q_INVOKABLE void setBottomNavigationBarVisibility(double fraction);
    // The now-playing bar's part of a back request (Escape, the mouse's back
    // button): an open queue panel closes, else a grown bar shrinks (and
    // shrunkByBack() tells so). True when it did one of them; false leaves
    // the request to the router.
    Q_INVOKABLE bool back();

signals:
    void registrationsChanged();
    // A back request shrinks the grown bar: what gave way to the grown view
    // stays where the request leaves it (the back step is this one).
    void shrunkByBack();

private:
    NowPlayingMobileNotifier() = default;
    void assign(QPointer<QObject> &slot, QObject *view);

    QPointer<QObject> m_m3Bar;
    QPointer<QObject> m_m2Bar;
    QPointer<QObject> m_screen;
    QPointer<QObject> m_shell;
};
