#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;
class QQuickItem;
Q_MOC_INCLUDE(<QQuickItem>)
#include "app/utils/window/shortcut_actions.h"

// The application's one table of global keyboard shortcuts and what each
// row does, the QML singleton `KeyboardShortcuts` of module Sonarell.Utils.
// The root view's KeyboardShortcutsListener hands it every key that reaches
// the root; DefaultTextFormField swallows the table's keys it did not use, so
// that they type or edit text there.
class KeyboardShortcuts : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    enum class Action {
        playOrPause,
        next,
        previous,
        focusSearch,
        quit,
        refresh,
        back,
        albums,
        tracks,
        artists,
        genres,
        folders,
        playlists,
    };
    Q_ENUM(Action)

    // One row: a trigger key with exactly these modifiers (of Shift, Control,
    // Alt and Meta; Num Lock and the keypad flag are not compared, except
    // that `mainRow` keys must not come from the keypad).
    struct Binding
    {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        Action action = Action::playOrPause;
        bool mainRow = false;
    };

    // The sixteen rows, in table order.
    static const QList<Binding> &bindings();
    // The action of the row the combination matches; auto-repeat is not a
    // property of the combination, so a held key matches again.
    static std::optional<Action> match(int key, Qt::KeyboardModifiers modifiers);
    // The location each tab row goes to ("/media-library/albums"...); empty
    // for other actions.
    static QString location(Action action);

    static KeyboardShortcuts &instance();
    static KeyboardShortcuts *create(QQmlEngine *, QJSEngine *);

    // A table of its own (tests); the application uses instance().
    explicit KeyboardShortcuts(QObject *parent);

    // Where the actions go; none (the default) makes every row do nothing.
    // Not owned.
    void setActions(ShortcutActions *actions);
    ShortcutActions *actions() const { return m_actions; }

    // Whether the key combination is one of the table's.
    Q_INVOKABLE bool matches(int key, int modifiers) const;
    // Runs the action of the matching row; answers whether the key was one of
    // the table's (and so consumed).
    Q_INVOKABLE bool handle(int key, int modifiers);
    // Runs one action: a scan already running is reported in the warning
    // dialog instead of being started again; back leaves a page only when
    // there is one to leave; quit asks the close flow.
    void trigger(Action action);

    // Makes the table the window's, whatever holds the focus: every key of
    // the table pressed in scope's window runs its row, unless a text field
    // has the focus (there it types or edits) or an open popup (a dialog or
    // a menu) does. Escape in a text field, or a click outside it, gives the
    // focus back to scope. Follows scope into whichever window it is shown
    // in; ends with scope.
    Q_INVOKABLE void listen(QQuickItem *scope);

signals:
    void triggered(KeyboardShortcuts::Action action);

private:
    QPointer<ShortcutActions> m_actions;
};
