#pragma once

#include "app/ui/router/route_snapshot.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QQuickWindow;

// The locations the user has visited, like a web browser's history, moved
// through with the mouse's back and forward buttons. Every change of the
// router's location is reported to routeChanged(); back pops the router,
// forward pushes the next entry again. On the folders tab the folder
// browser's own history is served first.
class NavigationHistory : public QObject
{
    Q_OBJECT

public:
    // What the history acts on; over the application's router in
    // router_navigator.h, over anything in tests.
    struct Navigator
    {
        // The snapshot of the current location (the innermost pushed route).
        std::function<RouteSnapshot()> snapshot;
        std::function<bool()> canPop;
        std::function<void()> pop;
        // Pushes the snapshot's location with its extra; false when refused.
        std::function<bool(const RouteSnapshot &)> push;
    };

    // Entries kept; the oldest go first, and with them their extras.
    static constexpr qsizetype maxEntries = 100;

    explicit NavigationHistory(Navigator navigator, QObject *parent = nullptr);

    // The folder browser's back and forward steps: each answers true when it
    // moved to another folder. Unset: none.
    void setFolderActions(std::function<bool()> back, std::function<bool()> forward);
    // Steps a back request takes before any navigation (closing what covers
    // the page): true when it took one. Unset: none.
    void setBackSteps(std::function<bool()> steps);

    // Records the router's current location; called on every router change.
    void routeChanged();
    // The mouse's back button: the back steps first, then the folder
    // browser's back on the folders tab, else a pop of the router when it
    // can pop.
    void navigateBack();
    // The mouse's forward button: the folder browser's forward on the folders
    // tab, else the next entry pushed again.
    void navigateForward();

    const QList<RouteSnapshot> &history() const { return m_history; }
    qsizetype index() const { return m_index; }

private:
    bool onFoldersTab() const;

    Navigator m_navigator;
    std::function<bool()> m_folderBack;
    std::function<bool()> m_folderForward;
    std::function<bool()> m_backSteps;
    QList<RouteSnapshot> m_history;
    qsizetype m_index = -1;
    // The entry a forward step of our own pushed, until its change arrives.
    std::optional<RouteSnapshot> m_expected;
};

// Consumes the window's presses of exactly the back or exactly the forward
// mouse button and hands them to the history; a press with any other button
// held as well passes through untouched. The back button first closes the
// window's open dialog or menu, as Escape does, and then goes no further.
class MouseNavigationFilter : public QObject
{
    Q_OBJECT

public:
    MouseNavigationFilter(QQuickWindow *window, NavigationHistory *history, QObject *parent = nullptr);
    ~MouseNavigationFilter() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickWindow> m_window;
    QPointer<NavigationHistory> m_history;
};
