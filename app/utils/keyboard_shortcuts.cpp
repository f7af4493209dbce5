/*
 * Turns key presses into application actions by means of one fixed table of key, modifiers and
 * action. A press comes in either as a question, whether it is a shortcut, or as a request to run
 * it; both use the same lookup, so their answers agree. Running an action first announces it with
 * a signal and then calls the ShortcutActions object that was set beforehand, if there is one. The
 * static instance function and the QML factory hand out the same object.
 */
#include "app/utils/keyboard_shortcuts.h"

#include "app/localization/localization.h"
#include "app/utils/shortcut_actions.h"

#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcShortcuts, "sonarell.shortcuts")

namespace {

// Other flags, such as KeypadModifier, are masked out before comparing, so they cannot spoil an
// otherwise equal combination.
constexpr Qt::KeyboardModifiers comparedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

} // namespace

const QList<KeyboardShortcuts::Binding> &KeyboardShortcuts::bindings()
{
    // The first matching row wins, so a second row with the same key and modifiers would not be
    // reached. The trailing true sets mainRow, which refuses the keypad's digits.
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
    // The remaining modifiers must be equal, not merely contained: Shift+Space keeps
    // ShiftModifier, differs from NoModifier and so does not play or pause.
    const Qt::KeyboardModifiers compared = modifiers & comparedModifiers;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    for (const Binding &binding : bindings()) {
        // Ctrl+1 on the main row gives albums; the same digit with KeypadModifier set is passed
        // over, and the search ends with nullopt.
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
    // Actions that are not library pages have no path and give an empty string.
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
    // Without this the QML engine would own the object and could delete it, while instance() would
    // go on returning the old pointer.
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
    // The result says that the key is a shortcut, not that something happened: it is true even
    // when no actions object is set or there is no page to go back to.
    trigger(*action);
    return true;
}

void KeyboardShortcuts::trigger(Action action)
{
    emit triggered(action);
    // Read after the signal, so a directly connected slot that calls setActions decides which
    // object this press reaches.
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
        // A refresh that is already running is answered with a message instead of a second start.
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
    // Only the library pages should arrive here. A new action without its own case or a path in
    // location() would call go() with an empty string.
    default: actions->go(location(action)); break;
    }
}
