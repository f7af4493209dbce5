/*
 * Turns key presses into application actions. Keys arrive either through handle(), which QML can
 * call, or through the event filter that listen() puts on a window, which passes them to handle()
 * as well. There match() looks the combination up in bindings(), and trigger() emits the signal
 * and then calls the object given to setActions(). The filter also takes the focus out of text
 * fields, on Escape or on a press outside them.
 */
#include "app/utils/window/keyboard_shortcuts.h"

#include "app/localization/localization.h"
#include "app/utils/window/shortcut_actions.h"

#include <QJSEngine>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

Q_LOGGING_CATEGORY(lcShortcuts, "sonarell.shortcuts")

namespace {

// Leaves out KeypadModifier, so a key with that flag still compares equal; match() looks at the
// flag separately.
constexpr Qt::KeyboardModifiers comparedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// Whether the item takes typed text: an editable text input or text edit.
bool isTextEditor(const QQuickItem *item)
{
    // inherits() goes by class name, so Qt Quick's private headers are not needed. A read-only
    // field does not count, and shortcuts keep working while it has the focus.
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool();
}

// Whether the item is inside an open popup (dialog, menu, drawer), whose own
// keys come first.
bool inPopup(const QQuickItem *item)
{
    // Starts with the item itself and ends at the root, whose parent is null; a null item, when
    // nothing has the focus, answers false.
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem") || item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

// Watches the keys and presses of one window for the table (see listen()).
class WindowShortcutFilter : public QObject
{
public:
    // As a child of scope the filter is deleted with it.
    WindowShortcutFilter(QQuickItem *scope, KeyboardShortcuts *table)
        : QObject(scope), m_scope(scope), m_table(table)
    {
        // windowChanged reports later moves only, so the current window is attached by hand. It
        // may be null when scope is not in a window yet.
        connect(scope, &QQuickItem::windowChanged, this, &WindowShortcutFilter::attach);
        attach(scope->window());
    }
    ~WindowShortcutFilter() override
    {
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // False lets the event travel on as if there were no filter.
        if (watched != m_window || !m_scope || !m_table)
            return false;
        if (event->type() == QEvent::KeyPress)
            return keyPressed(static_cast<QKeyEvent *>(event));
        // Presses are only watched: the click still reaches the item under it.
        if (event->type() == QEvent::MouseButtonPress)
            pressed(static_cast<QMouseEvent *>(event));
        return false;
    }

private:
    void attach(QQuickWindow *window)
    {
        // Also covers null to null, when there is nothing to detach or install.
        if (m_window == window)
            return;
        if (m_window)
            m_window->removeEventFilter(this);
        m_window = window;
        if (window)
            window->installEventFilter(this);
    }

    bool keyPressed(QKeyEvent *event)
    {
        QQuickItem *focus = m_window->activeFocusItem();
        // Asked before the text field check, so that Escape in a dialog's field is left to the
        // dialog.
        if (inPopup(focus))
            return false;
        if (isTextEditor(focus)) {
            // Escape with Shift, Control, Alt or Meta stays with the field.
            if (event->key() == Qt::Key_Escape && (event->modifiers() & comparedModifiers) == Qt::NoModifier) {
                leave(focus, Qt::OtherFocusReason);
                return true;
            }
            return false;
        }
        // The filter runs before the window delivers the key, so true keeps a table key such as
        // Space from the focused item.
        return m_table->handle(event->key(), int(event->modifiers()));
    }

    void pressed(QMouseEvent *event)
    {
        QQuickItem *focus = m_window->activeFocusItem();
        if (!isTextEditor(focus) || inPopup(focus))
            return;
        // contains() expects the field's own coordinates, hence the mapping from the scene. A
        // press inside the field keeps the focus there.
        if (!focus->contains(focus->mapFromScene(event->scenePosition())))
            leave(focus, Qt::MouseFocusReason);
    }

    // The field gives up the focus (so that its focus scope does not hand
    // it back), and the scope takes it.
    void leave(QQuickItem *field, Qt::FocusReason reason)
    {
        field->setFocus(false, reason);
        m_scope->forceActiveFocus(reason);
    }

    // The filter owns none of the three; each pointer turns null when its object is destroyed
    // first.
    QPointer<QQuickItem> m_scope;
    QPointer<KeyboardShortcuts> m_table;
    QPointer<QQuickWindow> m_window;
};

} // namespace

void KeyboardShortcuts::listen(QQuickItem *scope)
{
    if (!scope)
        return;
    // One filter per scope, whichever table it serves. The filter class has no Q_OBJECT, so
    // qobject_cast could not find it.
    for (QObject *child : scope->children()) {
        if (dynamic_cast<WindowShortcutFilter *>(child))
            return;
    }
    // Not leaked: the constructor makes scope the parent.
    new WindowShortcutFilter(scope, this);
}

const QList<KeyboardShortcuts::Binding> &KeyboardShortcuts::bindings()
{
    static const QList<Binding> table{
        {Qt::Key_Space, Qt::NoModifier, Action::playOrPause},
        {Qt::Key_MediaTogglePlayPause, Qt::NoModifier, Action::playOrPause},
        // Most keyboards' play/pause key sends XF86AudioPlay, which Qt calls
        // Key_MediaPlay: it toggles as well.
        {Qt::Key_MediaPlay, Qt::NoModifier, Action::playOrPause},
        {Qt::Key_MediaNext, Qt::NoModifier, Action::next},
        {Qt::Key_MediaPrevious, Qt::NoModifier, Action::previous},
        {Qt::Key_F, Qt::ControlModifier, Action::focusSearch},
        {Qt::Key_S, Qt::ControlModifier, Action::focusSearch},
        {Qt::Key_Q, Qt::ControlModifier, Action::quit},
        {Qt::Key_R, Qt::ControlModifier, Action::refresh},
        {Qt::Key_Left, Qt::ControlModifier, Action::back},
        {Qt::Key_1, Qt::ControlModifier, Action::albums, true},
        {Qt::Key_2, Qt::ControlModifier, Action::tracks, true},
        {Qt::Key_3, Qt::ControlModifier, Action::artists, true},
        {Qt::Key_4, Qt::ControlModifier, Action::genres, true},
        {Qt::Key_5, Qt::ControlModifier, Action::folders, true},
        {Qt::Key_6, Qt::ControlModifier, Action::playlists, true},
    };
    return table;
}

std::optional<KeyboardShortcuts::Action> KeyboardShortcuts::match(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers compared = modifiers & comparedModifiers;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    for (const Binding &binding : bindings()) {
        // The modifiers must be equal, not just contained: Control+Shift+F matches no row.
        // Control+1 opens albums from the main row but not from the keypad.
        if (binding.key == key && binding.modifiers == compared && !(binding.mainRow && keypad))
            return binding.action;
    }
    return std::nullopt;
}

QString KeyboardShortcuts::location(Action action)
{
    switch (action) {
    case Action::albums: return QStringLiteral("/media-library/albums");
    case Action::tracks: return QStringLiteral("/media-library/tracks");
    case Action::artists: return QStringLiteral("/media-library/artists");
    case Action::genres: return QStringLiteral("/media-library/genres");
    case Action::folders: return QStringLiteral("/media-library/folders");
    case Action::playlists: return QStringLiteral("/media-library/playlists");
    default: return {};
    }
}

KeyboardShortcuts &KeyboardShortcuts::instance()
{
    static KeyboardShortcuts *shortcuts = new KeyboardShortcuts(nullptr); // lives until the process ends
    return *shortcuts;
}

KeyboardShortcuts *KeyboardShortcuts::create(QQmlEngine *, QJSEngine *)
{
    KeyboardShortcuts *shortcuts = &instance();
    // Keeps the QML engine from deleting the object that instance() goes on returning.
    QJSEngine::setObjectOwnership(shortcuts, QJSEngine::CppOwnership);
    return shortcuts;
}

KeyboardShortcuts::KeyboardShortcuts(QObject *parent)
    : QObject(parent)
{
}

void KeyboardShortcuts::setActions(ShortcutActions *actions)
{
    m_actions = actions;
}

bool KeyboardShortcuts::matches(int key, int modifiers) const
{
    return match(key, Qt::KeyboardModifiers(modifiers)).has_value();
}

bool KeyboardShortcuts::handle(int key, int modifiers)
{
    const std::optional<Action> action = match(key, Qt::KeyboardModifiers(modifiers));
    if (!action)
        return false;
    // The key counts as consumed even if the action does nothing, as with back when there is no
    // page to leave.
    trigger(*action);
    return true;
}

void KeyboardShortcuts::trigger(Action action)
{
    // Emitted before m_actions is read, so listeners hear of the action even when no actions are
    // set.
    emit triggered(action);
    ShortcutActions *actions = m_actions;
    if (!actions) {
        qCDebug(lcShortcuts) << "no actions for" << action;
        return;
    }
    switch (action) {
    case Action::playOrPause: actions->playOrPause(); break;
    case Action::next: actions->next(); break;
    case Action::previous: actions->previous(); break;
    case Action::focusSearch: actions->focusSearch(); break;
    case Action::quit: actions->requestClose(); break;
    case Action::refresh:
        if (actions->refreshing()) {
            const Localization &texts = Localization::instance();
            actions->showMessage(texts.WARNING, texts.MEDIA_LIBRARY_REFRESHING_DIALOG_SUBTITLE);
        } else {
            actions->refresh();
        }
        break;
    case Action::back:
        if (actions->canPop())
            actions->pop();
        break;
    // Takes the six tab rows. A new action without a location() needs its own case, or go() would
    // get an empty string.
    default: actions->go(location(action)); break;
    }
}
