#pragma once

#include "app/ui/router/route_snapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;
class RoutePopGuard;

// One page the router asks a navigator to show. The same object stands for
// the same page for as long as the route holding it stays on the stack.
class RoutePage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Router")
    // Pages with equal keys are the same view: a library tab is one view
    // whichever visit shows it, a search page one per query.
    Q_PROPERTY(QString key READ key CONSTANT FINAL)
    Q_PROPERTY(QString path READ path CONSTANT FINAL)
    Q_PROPERTY(QString location READ location CONSTANT FINAL)
    Q_PROPERTY(QVariantMap query READ query CONSTANT FINAL)
    Q_PROPERTY(QObject *extra READ extra CONSTANT FINAL)
    // The QML type that shows the page (a file of this module).
    Q_PROPERTY(QString view READ view CONSTANT FINAL)
    // A short name for placeholder and not-found pages.
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    // Vertical shared-axis transition instead of the default zoom.
    Q_PROPERTY(bool sharedAxis READ sharedAxis CONSTANT FINAL)
    // The view the page grows out of (a tile), when it was opened from one;
    // null otherwise, or once that view is gone.
    Q_PROPERTY(QObject *source READ source CONSTANT FINAL)

public:
    RoutePage(RouteSnapshot snapshot, QString key, QString view, QString title, bool sharedAxis,
              QObject *parent = nullptr);

    QString key() const { return m_key; }
    QString path() const { return m_snapshot.path; }
    QString location() const { return m_snapshot.location(); }
    QVariantMap query() const;
    QObject *extra() const { return m_snapshot.extra.data(); }
    QString view() const { return m_view; }
    QString title() const { return m_title; }
    bool sharedAxis() const { return m_sharedAxis; }
    QObject *source() const { return m_source; }
    const RouteSnapshot &snapshot() const { return m_snapshot; }

    // Takes this page off the stack with a result, without asking its
    // guard; finished() carries the result.
    Q_INVOKABLE void close(const QVariant &result = {});

    // The guard that decides whether the page may leave the stack; null
    // while none is attached (or after it was destroyed with its view).
    RoutePopGuard *popGuard() const;

signals:
    // The page left the stack: with the value given to close(), or with
    // none when it was taken off otherwise.
    void finished(const QVariant &result);

private:
    friend class RoutePopGuard;
    friend class Router;

    RouteSnapshot m_snapshot;
    QString m_key;
    QString m_view;
    QString m_title;
    bool m_sharedAxis;
    QPointer<QObject> m_source;
    QVariant m_result;
    QPointer<RoutePopGuard> m_guard;
    // Set while the guard has let the page go: the removal it allowed runs
    // without asking again.
    bool m_released = false;
};

// Lets a page refuse or delay its own removal from the router's stack. While
// a guard is attached to a page and enabled, every attempt to take the page
// off the stack (Router::pop from the back button, the mouse back button or
// Escape, and go or push that would replace it) is held, and requested() is
// emitted. The view answers, at once or later (after a question), with
// leave(), which carries out the held attempt, or stay(), which drops it.
// Further attempts while one is held replace it without a second request
// while the first is being answered; they are not lost: stay() drops the
// attempt it answers and asks for the latest one again (requested() once
// more), so a back made just after the user answered "stay" is asked about.
// A guard lasts as long as its object: destroyed with its view, the page is
// free to go.
class RoutePopGuard : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RoutePage *page READ page WRITE setPage NOTIFY pageChanged FINAL)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged FINAL)
    // An attempt is held, waiting for leave() or stay().
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged FINAL)

public:
    explicit RoutePopGuard(QObject *parent = nullptr);
    ~RoutePopGuard() override;

    RoutePage *page() const { return m_page; }
    void setPage(RoutePage *page);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool pending() const { return m_pending; }

    // Lets the page go: runs the held attempt, or, when none is held, takes
    // this page (and only it) off the stack.
    Q_INVOKABLE void leave();
    // Keeps the page and drops the held attempt; an attempt made since it
    // was held is asked for now.
    Q_INVOKABLE void stay();

    // Holds an attempt to remove the page; the router calls this.
    void hold(std::function<void()> retry);

signals:
    void requested();
    void pageChanged();
    void enabledChanged();
    void pendingChanged();

private:
    void setPending(bool pending);

    QPointer<RoutePage> m_page;
    bool m_enabled = true;
    bool m_pending = false;
    // Another attempt came while the held one was being answered.
    bool m_again = false;
    std::function<void()> m_retry;
};

// The application's navigation: a stack of visited locations, each matched
// against the route table and placed on one of three nested navigators (the
// root one over the whole window, the home one inside the library frame, and
// the library one holding the tabs). Views show rootPages, homePages and
// libraryPage; code anywhere calls go, push and pop.
class Router : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString location READ location NOTIFY changed FINAL)
    Q_PROPERTY(bool canPop READ canPop NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList rootPages READ rootPagesList NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList homePages READ homePagesList NOTIFY changed FINAL)
    Q_PROPERTY(RoutePage *libraryPage READ libraryPage NOTIFY changed FINAL)

public:
    enum class Navigator { Root, Home, Library };
    Q_ENUM(Navigator)

    // The two views that frame the library: always the bases of the root
    // and home navigators when a library location is shown.
    static inline const QString homeShellKey = QStringLiteral("home-shell");
    static inline const QString libraryShellKey = QStringLiteral("library-shell");
    static inline const QStringList tabs = {
        QStringLiteral("albums"), QStringLiteral("tracks"), QStringLiteral("artists"),
        QStringLiteral("genres"), QStringLiteral("folders"), QStringLiteral("playlists")};

    // Where "/" leads: the stored tab and the visible ones.
    struct TabSettings
    {
        QString stored;
        QStringList visible;
    };
    // The stored tab when it is a visible tab, else the first visible tab
    // (in tab order), else "albums".
    static QString resolveTab(const TabSettings &settings);

    // Starts with an empty stack; the application goes to "/" first. No
    // default constructor: QML's singleton must be instance() (Qt 6.4 builds
    // a default-constructible singleton itself instead of calling create()).
    explicit Router(QObject *parent);
    ~Router() override;

    // The process-wide router.
    static Router &instance();
    static Router *create(QQmlEngine *, QJSEngine *);

    // Read whenever "/" is resolved; unset: "albums".
    void setTabSettingsProvider(std::function<TabSettings()> provider);

    // Replaces the stack with the location. A detail location without its
    // extra or required query parameter is refused (false, printed); a
    // location the table does not know shows the not-found page. A guarded
    // page on the stack holds it (false) until its guard lets the page go.
    Q_INVOKABLE bool go(const QString &location);
    Q_INVOKABLE bool goWithExtra(const QString &location, QObject *extra);
    bool go(const QString &location, QSharedPointer<QObject> extra);
    // Puts the location on top of the stack, with an optional extra (which
    // the router owns from then on); refused like go(). Pages it would take
    // off (root pages under a home page) are guarded as by go().
    Q_INVOKABLE bool push(const QString &location, QObject *extra = nullptr);
    bool push(const QString &location, QSharedPointer<QObject> extra);
    // push() of a page that grows out of the view source (a tile): the
    // navigator shows it with the container transition.
    bool push(const QString &location, QSharedPointer<QObject> extra, QObject *source);
    // push(), answering the page pushed (null when refused), whose
    // finished() signal carries the page's result.
    Q_INVOKABLE RoutePage *pushPage(const QString &location, QObject *extra = nullptr);
    // Asked first by pop(): true when it closed something itself (an open
    // dialog), and the stack stays as it is.
    void setPopInterceptor(std::function<bool()> interceptor);
    // Removes the topmost location; false when only one is left, or when
    // the page's guard holds the attempt (see RoutePopGuard).
    Q_INVOKABLE bool pop();
    // Removes the locations that carry this extra wherever they are on the
    // stack, leaving every other location as it was; an emptied stack shows
    // "/". False when no location carries it.
    Q_INVOKABLE bool removeWithExtra(QObject *extra);
    // Takes this page, and only it, off the stack, without asking its guard;
    // false when it is not on the stack or is the only page.
    Q_INVOKABLE bool removePage(RoutePage *page);
    bool canPop() const;

    // The topmost location (path and encoded query) and its snapshot.
    QString location() const;
    RouteSnapshot snapshot() const;
    // The navigator that shows the topmost location.
    Navigator navigator() const;
    // Every location on the stack, bottom first.
    QList<RouteSnapshot> stack() const;

    QList<QObject *> rootPages() const;
    QList<QObject *> homePages() const;
    RoutePage *libraryPage() const;
    QVariantList rootPagesList() const;
    QVariantList homePagesList() const;

signals:
    // The stack changed; emitted once per go, push or pop.
    void changed();

private:
    struct Route;
    struct Entry
    {
        const Route *route = nullptr; // null: not found
        QSharedPointer<RoutePage> page;
    };

    static const QList<Route> &routeTable();
    Entry tabEntry(const QString &tab);
    std::optional<Entry> match(const QString &location, QSharedPointer<QObject> extra, bool &refused);
    QString redirect(const QString &path) const;
    void rebuild();
    static Navigator navigatorOf(const Entry &entry);
    // The entries from index keep up would leave the stack: true when none
    // of their guards objects. Else the topmost guarded page's guard holds
    // retry, which runs again once the guard lets its page go.
    bool guardsAllow(qsizetype keep, std::function<void()> retry);
    bool popTop();

    std::function<TabSettings()> m_tabSettings;
    std::function<bool()> m_popInterceptor;
    QList<Entry> m_stack;
    // The pages of the last rebuild, to tell the ones that left.
    QList<QSharedPointer<RoutePage>> m_shown;
    QList<QObject *> m_rootPages;
    QList<QObject *> m_homePages;
    RoutePage *m_libraryPage = nullptr;
    QSharedPointer<RoutePage> m_homeShell;
    QSharedPointer<RoutePage> m_libraryShell;
    QSharedPointer<RoutePage> m_defaultTab;
    quint64 m_serial = 0;
};
