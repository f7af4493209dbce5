#pragma once

#include <QObject>
#include <QString>

// What the global keyboard shortcuts do, as the application provides it: the
// start-up wires the player, the router, the library, the close flow and the
// standard message dialog behind it; tests use fakes. Every call happens on
// the user-interface thread and must not throw.
class ShortcutActions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The player's play/pause toggle, next and previous item.
    virtual void playOrPause() = 0;
    virtual void next() = 0;
    virtual void previous() = 0;
    // Moves the keyboard focus to the library's search field.
    virtual void focusSearch() = 0;
    // Asks for the window to close through the close flow (which saves the
    // player's state and refuses while the library scans).
    virtual void requestClose() = 0;
    // The library's scan is running.
    virtual bool refreshing() const = 0;
    // Starts a library scan with its defaults, not awaited.
    virtual void refresh() = 0;
    // Shows the standard message dialog, not awaited.
    virtual void showMessage(const QString &title, const QString &subtitle) = 0;
    // The router can leave the topmost page / leaves it.
    virtual bool canPop() const = 0;
    virtual void pop() = 0;
    // Replaces the route stack with the location.
    virtual void go(const QString &location) = 0;
};
