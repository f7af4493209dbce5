#pragma once

#include "app/models/playable.h"
#include "medialibrary/src/models/track.h"

#include <QCoroTask>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace medialibrary {
class Playlists;
}

// Shows the dialogs: one per request, closed by the user. The window's
// presenter (a QML item that lives from the splash on) implements it; tests
// answer through a fake.
class DialogPresenter
{
public:
    virtual ~DialogPresenter() = default;
    // Opens a dialog of the kind ("message", "confirmation", "input",
    // "selection", "addToPlaylist", "resource"); Dialogs::finish(id, result)
    // is called once it has closed.
    virtual void open(int id, const QString &kind, const QVariantMap &arguments) = 0;
    // Closes the top-most open dialog as a tap outside would (a dialog that
    // refuses that stays); false when none is open.
    virtual bool closeTop() = 0;
};

// The answer of one request, reported once (each request waits on its own
// signal: several dialogs that close in the same turn of the event loop each
// wake their own request, once).
class DialogAnswer : public QObject
{
    Q_OBJECT

public:
    bool given = false;
    QVariant result;

signals:
    void answered(const QVariant &result);
};

// The desktop file and folder choosers.
class FilePicker
{
public:
    virtual ~FilePicker() = default;
    // One file matching one of the name filters; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickFile(QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> pickDirectory() = 0;
    // Where to write a new file, suggested under a name; none when
    // cancelled. A picker that offers no such choice answers none.
    virtual QCoro::Task<std::optional<QString>> pickSaveFile(QString suggestedName)
    {
        Q_UNUSED(suggestedName);
        co_return std::nullopt;
    }
};

// Every question the application asks: each operation completes when its
// dialog has closed. Published to QML as the singleton `Dialogs`, whose
// operations QML awaits as tasks (`.then(...)`); the presenter item registers
// itself as `presenter` and reports each closed dialog through finish().
class Dialogs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *presenter READ presenterObject WRITE setPresenterObject NOTIFY presenterChanged FINAL)

public:
    // Text → an error text (possibly empty) to refuse it, none to accept it.
    using Validator = std::function<std::optional<QString>(const QString &)>;

    // The extensions of playable files and playlists.
    static const QStringList resourceExtensions;

    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit Dialogs(QObject *parent);
    ~Dialogs() override;
    static Dialogs &instance();
    static Dialogs *create(QQmlEngine *, QJSEngine *);

    void setPresenter(DialogPresenter *presenter);
    void setFilePicker(FilePicker *picker);
    // The store the playlist dialogs list and add to.
    void setPlaylists(std::function<medialibrary::Playlists *()> playlists);
    // The store the add-to-playlist dialog adds to, or null.
    medialibrary::Playlists *playlists() const;
    // Whether a request is waiting for its dialog.
    int openCount() const { return int(m_pending.size()); }

    QCoro::Task<> showMessage(QString title, QString text);
    QCoro::Task<bool> showConfirmation(QString title, QString text, QString positiveAction = {},
                                       QString negativeAction = {}, bool barrierDismissible = true);
    // The confirmed text, or the empty text.
    QCoro::Task<QString> showInput(QString title, QString hint, QString action, Validator validator,
                                   QString inputKind = QStringLiteral("text"),
                                   QString capitalization = QStringLiteral("none"), QString text = {});
    // The index of the chosen value; none when cancelled or closed outside.
    // Rows whose index is in marked carry a check mark at their end.
    QCoro::Task<std::optional<int>> showSelection(QString title, QStringList captions, std::optional<int> initial,
                                                  bool actions = true, bool radio = true, QList<int> marked = {});
    // The new playlist's name, or none.
    QCoro::Task<std::optional<QString>> showCreatePlaylistDialog();
    QCoro::Task<> showAddToPlaylistDialog(std::optional<Playable> playable, std::optional<medialibrary::Track> track,
                                          QList<medialibrary::Track> tracks);
    // One file of the extensions; the dialog opens in folder when it is
    // one, else in the music folder.
    QCoro::Task<std::optional<QString>> pickFile(QStringList extensions, QString folder = {});
    QCoro::Task<std::optional<QString>> pickDirectory();
    // The desktop's save dialog, suggesting the name.
    QCoro::Task<std::optional<QString>> pickSaveFile(QString suggestedName);
    // A file path or an address, or none.
    QCoro::Task<std::optional<QString>> pickResource(QString title);

    // The validator of a playlist's name: a blank name and a built-in
    // playlist's exact name ("Liked", "History") are refused, each with its
    // reason; any other name is taken, also one in use.
    static std::optional<QString> playlistNameRefusal(const QString &name);

    // The name filter of a set of extensions: what they are, then every
    // extension in lower case and then in upper case, each once
    // ("Audio files (*.mp3 *.flac *.MP3 *.FLAC)").
    static QString nameFilter(const QStringList &extensions);
    // What a set of extensions holds, in words ("Lyrics files").
    static QString filterDescription(const QStringList &extensions);
    // The first library folder that exists; empty when none.
    static QString musicFolder();
    // Where the folder chooser opens: the user's music folder when there is
    // one, else the home folder.
    static QString startFolder();

    // The presenter's side.
    Q_INVOKABLE void finish(int id, const QVariant &result);
    // Null when the dialog's validator accepts the text; else the error text.
    Q_INVOKABLE QVariant validate(int id, const QString &text) const;
    // Closes the top-most dialog; false when none is open.
    Q_INVOKABLE bool closeTop();
    // Dresses the toolkit's own file and folder dialogs open in the window
    // of `within` as the program's dialogs: modal, dimming the page, on a
    // surface of `surface` (the style's dialog colour would be the page's).
    // Returns the parts of each one seen for the first time, for the
    // presenter to dress its rows: {picker, folders (a folder dialog),
    // view (the listing), crumbs (the path bar), filters (the name filter
    // box, file dialogs only)}.
    Q_INVOKABLE static QVariantList dressPickers(QObject *within, const QColor &surface);
    // The names shown by the add-to-playlist dialog, in store order.
    Q_INVOKABLE QStringList playlistNames() const;

    // QML's forms, completing with the same results.
    Q_INVOKABLE QCoro::QmlTask message(const QString &title, const QString &text);
    Q_INVOKABLE QCoro::QmlTask confirmation(const QString &title, const QString &text, const QString &positive = {},
                                            const QString &negative = {}, bool barrierDismissible = true);
    Q_INVOKABLE QCoro::QmlTask selection(const QString &title, const QStringList &captions, int initial,
                                         bool actions = true, bool radio = true, const QList<int> &marked = {});
    Q_INVOKABLE QCoro::QmlTask createPlaylist();
    Q_INVOKABLE QCoro::QmlTask pickResourceFile();
    Q_INVOKABLE QCoro::QmlTask resource(const QString &title);

signals:
    void presenterChanged();
    void playlistsChanged();
    void closed(int id, const QVariant &result);

private:
    QObject *presenterObject() const { return m_presenterObject; }
    void setPresenterObject(QObject *object);
    QCoro::Task<QVariant> request(QString kind, QVariantMap arguments, Validator validator = {});
    // Ends every waiting request as dismissed (an invalid result).
    void dismissPending();

    class QmlPresenter;
    std::unique_ptr<QmlPresenter> m_qmlPresenter;
    QPointer<QObject> m_presenterObject;
    DialogPresenter *m_presenter = nullptr;
    FilePicker *m_picker = nullptr;
    std::function<medialibrary::Playlists *()> m_playlists;
    int m_nextId = 1;
    QList<int> m_pending;
    QHash<int, QPointer<DialogAnswer>> m_answers;
    QHash<int, Validator> m_validators;
};
