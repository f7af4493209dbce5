/*
 * Turns questions to the user into coroutines that wait for the answer. Each typed dialog packs
 * its texts into a map and awaits request(), which registers an id, hands the question to the
 * presenter and suspends until finish() is called with that id; the typed dialog then reads the
 * loosely typed result, taking an invalid one as dismissal. The file pickers ask a FilePicker
 * first if one is set, and the QML entry points at the end wrap the same coroutines with undefined
 * for no answer. A presenter must be set before a question is asked through it.
 */
#include "app/utils/dialogs/dialogs.h"

#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/mappers/playable_extensions.h"
#include "app/utils/window/rendering.h"
#include "medialibrary/playlists/playlists.h"
#include "platform/address.h"
#include "platform/async.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>
#include <QDebug>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QSGRendererInterface>
#include <QQuickItem>
#include <QQuickWindow>

// Upper or lower case makes no difference here, as nameFilter() writes both forms. The playlist
// types M3U, WPL and ZPL in the list make filterDescription() choose PICK_PLAYABLE_FILES over
// PICK_AUDIO_FILES.
const QStringList Dialogs::resourceExtensions = {
    QStringLiteral("AAC"), QStringLiteral("AC3"), QStringLiteral("ADT"),  QStringLiteral("ADTS"),
    QStringLiteral("AIFF"), QStringLiteral("AMR"), QStringLiteral("EC3"), QStringLiteral("FLAC"),
    QStringLiteral("M3U"), QStringLiteral("M4A"), QStringLiteral("M4R"), QStringLiteral("MP3"),
    QStringLiteral("OGA"), QStringLiteral("OGG"), QStringLiteral("OGX"), QStringLiteral("OPUS"),
    QStringLiteral("WAV"), QStringLiteral("WMA"), QStringLiteral("WPL"), QStringLiteral("ZPL")};

// The presenter item of the window, reached through its QML methods
// open(id, kind, arguments) and closeTop().
class Dialogs::QmlPresenter : public DialogPresenter
{
public:
    explicit QmlPresenter(QObject *item) : m_item(item) {}
    void open(int id, const QString &kind, const QVariantMap &arguments) override
    {
        // Untyped parameters of a QML function are seen from C++ as QVariant, so each argument is
        // passed as one; with its own type the method would not be matched.
        QMetaObject::invokeMethod(m_item, "open", Q_ARG(QVariant, id), Q_ARG(QVariant, kind),
                                  Q_ARG(QVariant, QVariant(arguments)));
    }
    bool closeTop() override
    {
        // Stays invalid, and so reads as false, if the QML function returns nothing.
        QVariant closed;
        if (!m_item || !QMetaObject::invokeMethod(m_item, "closeTop", Q_RETURN_ARG(QVariant, closed)))
            return false;
        return closed.toBool();
    }

private:
    // Not owned. It turns null when the item is destroyed, which closeTop() checks for.
    QPointer<QObject> m_item;
};

Dialogs::Dialogs(QObject *parent) : QObject(parent) {}

Dialogs::~Dialogs() = default;

Dialogs &Dialogs::instance()
{
    // Built on the first call and shared by C++ and QML, as create() hands out this same object.
    static Dialogs dialogs(nullptr);
    return dialogs;
}

Dialogs *Dialogs::create(QQmlEngine *, QJSEngine *)
{
    Dialogs *dialogs = &instance();
    // The object is a function-local static. Without this the QML engine could take ownership and
    // delete memory that was never allocated with new.
    QQmlEngine::setObjectOwnership(dialogs, QQmlEngine::CppOwnership);
    return dialogs;
}

void Dialogs::setPresenter(DialogPresenter *presenter)
{
    // For a presenter written in C++. It is not owned, so it must live as long as questions go
    // through it, and unlike setPresenterObject() this sends no presenterChanged.
    m_presenter = presenter;
}

void Dialogs::setPresenterObject(QObject *object)
{
    if (m_presenterObject == object)
        return;
    // Drops the destroyed handler of the former object. Otherwise its later end would clear the
    // presenter that has replaced it and dismiss that one's questions.
    if (m_presenterObject)
        disconnect(m_presenterObject, &QObject::destroyed, this, nullptr);
    m_presenterObject = object;
    // m_qmlPresenter owns the adapter and m_presenter only points at it, so the two are always set
    // together, here and in the handler below. A null object leaves no presenter.
    m_qmlPresenter = object ? std::make_unique<QmlPresenter>(object) : nullptr;
    m_presenter = m_qmlPresenter.get();
    if (object) {
        // The dialogs go with their presenter: every question still waiting
        // ends as if the user had dismissed it.
        connect(object, &QObject::destroyed, this, [this] {
            // The presenter is cleared before the questions are dismissed: code that resumes and
            // asks again then gets the error from request() instead of reaching for an item that
            // is going away.
            m_presenterObject = nullptr;
            m_qmlPresenter.reset();
            m_presenter = nullptr;
            dismissPending();
            emit presenterChanged();
        });
    }
    emit presenterChanged();
}

void Dialogs::dismissPending()
{
    // Works on a copy, since finish() takes ids out of m_pending and the code it resumes may add
    // new ones. An id that was finished in the meantime is ignored by finish().
    const QList<int> pending = m_pending;
    for (const int id : pending)
        finish(id, QVariant());
}

void Dialogs::setFilePicker(FilePicker *picker)
{
    m_picker = picker;
}

void Dialogs::setPlaylists(std::function<medialibrary::Playlists *()> playlists)
{
    m_playlists = std::move(playlists);
    emit playlistsChanged();
}

medialibrary::Playlists *Dialogs::playlists() const
{
    // The function is called anew each time, so no store is cached here and callers must be ready
    // for null.
    return m_playlists ? m_playlists() : nullptr;
}

// The core of every dialog. Arguments are taken by value because the coroutine lives on after the
// caller's own variables may be gone. Without a presenter it throws, and the error reaches whoever
// awaits the task.
QCoro::Task<QVariant> Dialogs::request(QString kind, QVariantMap arguments, Validator validator)
{
    if (!m_presenter)
        throw std::logic_error("no dialog presenter");
    const int id = m_nextId++;
    // The id, validator and answer are all registered before open(), because the presenter may
    // call validate() or finish() from within it.
    m_pending.append(id);
    if (validator)
        m_validators.insert(id, std::move(validator));
    // The coroutine owns the answer object; m_answers only lets finish() find it by id.
    std::unique_ptr<DialogAnswer> answer(new DialogAnswer);
    m_answers.insert(id, answer.get());
    m_presenter->open(id, kind, arguments);
    // A presenter may answer at once, within open().
    if (answer->given)
        co_return answer->result;
    const QVariant result = co_await qCoro(answer.get(), &DialogAnswer::answered);
    co_return result;
}

void Dialogs::finish(int id, const QVariant &result)
{
    // Only the first answer counts. A second one for the same id, or one for an unknown id, finds
    // nothing to remove and has no effect.
    if (!m_pending.removeOne(id))
        return;
    m_validators.remove(id);
    // All records of the question are gone before the signal goes out, so code resumed by it no
    // longer sees the question as pending.
    const QPointer<DialogAnswer> answer = m_answers.take(id);
    if (answer) {
        answer->given = true;
        answer->result = result;
        // Comes last of the three: the waiting coroutine may resume here and delete the answer, so
        // it must not be touched afterwards.
        emit answer->answered(result);
    }
    emit closed(id, result);
}

QVariant Dialogs::validate(int id, const QString &text) const
{
    // An invalid QVariant means that the text is accepted, which is also the reply for an id
    // without a validator. A refusal is a valid string, even when its reason is empty.
    const auto found = m_validators.constFind(id);
    if (found == m_validators.constEnd() || !*found)
        return {};
    const std::optional<QString> error = (*found)(text);
    return error ? QVariant(*error) : QVariant();
}

bool Dialogs::closeTop()
{
    // Tells whether the presenter closed something, so that a caller can go on to handle the key
    // or gesture itself. With no question pending the presenter is not asked.
    return !m_pending.isEmpty() && m_presenter && m_presenter->closeTop();
}

QStringList Dialogs::playlistNames() const
{
    QStringList names;
    if (medialibrary::Playlists *store = playlists()) {
        for (const medialibrary::Playlist &playlist : store->playlists())
            names << playlist.name;
    }
    return names;
}

QCoro::Task<> Dialogs::showMessage(QString title, QString text)
{
    QVariantMap arguments{{QStringLiteral("title"), title},
                          {QStringLiteral("text"), text},
                          {QStringLiteral("ok"), rendering::label(Localization::instance().OK)}};
    // The result is dropped: pressing the button and dismissing the message both simply end the
    // wait.
    co_await request(QStringLiteral("message"), std::move(arguments));
}

QCoro::Task<bool> Dialogs::showConfirmation(QString title, QString text, QString positiveAction,
                                            QString negativeAction, bool barrierDismissible)
{
    const Localization &texts = Localization::instance();
    QVariantMap arguments{
        {QStringLiteral("title"), title},
        {QStringLiteral("text"), text},
        {QStringLiteral("positive"), rendering::label(positiveAction.isEmpty() ? texts.YES : positiveAction)},
        {QStringLiteral("negative"), rendering::label(negativeAction.isEmpty() ? texts.NO : negativeAction)},
        {QStringLiteral("barrierDismissible"), barrierDismissible}};
    const QVariant result = co_await request(QStringLiteral("confirmation"), std::move(arguments));
    // A dismissed dialog gives an invalid QVariant, which reads as false, so only a positive
    // answer confirms.
    co_return result.toBool();
}

QCoro::Task<QString> Dialogs::showInput(QString title, QString hint, QString action, Validator validator,
                                        QString inputKind, QString capitalization, QString text)
{
    QVariantMap arguments{{QStringLiteral("title"), title},
                          {QStringLiteral("hint"), hint},
                          {QStringLiteral("action"), rendering::label(action)},
                          {QStringLiteral("cancel"), rendering::label(Localization::instance().CANCEL)},
                          {QStringLiteral("inputKind"), inputKind},
                          {QStringLiteral("capitalization"), capitalization},
                          {QStringLiteral("text"), text}};
    // The validator travels with the request and is run by validate() while the dialog is open.
    // Nothing here runs it on the final text, so a caller that depends on the rule has to check
    // again.
    const QVariant result = co_await request(QStringLiteral("input"), std::move(arguments), std::move(validator));
    const QVariantMap answer = result.toMap();
    // The answer is a map with "confirmed" and "text". Cancelling gives an empty string, which a
    // caller can't tell from a confirmed empty text.
    if (!answer.value(QStringLiteral("confirmed")).toBool())
        co_return QString();
    co_return answer.value(QStringLiteral("text")).toString();
}

QCoro::Task<std::optional<int>> Dialogs::showSelection(QString title, QStringList captions,
                                                       std::optional<int> initial, bool actions, bool radio,
                                                       QList<int> marked)
{
    QVariantList markedRows;
    for (const int row : std::as_const(marked))
        markedRows << row;
    const Localization &texts = Localization::instance();
    // The absent initial row is sent as -1, since the map goes to QML as plain values.
    QVariantMap arguments{{QStringLiteral("title"), title},
                          {QStringLiteral("captions"), captions},
                          {QStringLiteral("initial"), initial ? *initial : -1},
                          {QStringLiteral("actions"), actions},
                          {QStringLiteral("radio"), radio},
                          {QStringLiteral("marked"), markedRows},
                          {QStringLiteral("ok"), rendering::label(texts.OK)},
                          {QStringLiteral("cancel"), rendering::label(texts.CANCEL)}};
    const QVariant result = co_await request(QStringLiteral("selection"), std::move(arguments));
    bool ok = false;
    const int index = result.toInt(&ok);
    // Only a row that exists is passed on. With three captions 0 to 2 are valid; 3, a negative
    // number, text that is no number and a dismissal all give nullopt.
    if (!result.isValid() || !ok || index < 0 || index >= captions.size())
        co_return std::nullopt;
    co_return index;
}

// Serves as the validator of the create dialog: nullopt accepts the text, a string is the reason
// shown. The blanks around the name are ignored, so "  Mix " is judged as "Mix".
std::optional<QString> Dialogs::playlistNameRefusal(const QString &text)
{
    // A name of blanks would make a playlist nobody can see, and a built-in
    // playlist's exact name would give the new one that playlist's title:
    // each is refused with its reason. Any other name is a name, also one in
    // use or a built-in's in another letter case.
    const Localization &texts = Localization::instance();
    const QString name = text.trimmed();
    if (name.isEmpty())
        return texts.PLAYLIST_CREATE_NAME_BLANK;
    if (!medialibrary::Playlists::acceptableName(name))
        return StringExtensions::fillPlaceholders(texts.PLAYLIST_CREATE_NAME_RESERVED_NAME,
                                                  {{QStringLiteral("NAME"), name}});
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> Dialogs::showCreatePlaylistDialog()
{
    const Localization &texts = Localization::instance();
    const QString name = (co_await showInput(texts.CREATE_NEW_PLAYLIST, texts.PLAYLIST_CREATE_DIALOG_SUBTITLE,
                                             texts.CREATE, &Dialogs::playlistNameRefusal, QStringLiteral("name"),
                                             QStringLiteral("words")))
                             .trimmed();
    // Checked again on the trimmed name, because finish() takes an answer without consulting the
    // validator.
    if (!medialibrary::Playlists::acceptableName(name))
        co_return std::nullopt;
    medialibrary::Playlists *store = playlists();
    if (!store)
        throw std::logic_error("no playlist store");
    // If writing fails the exception leaves from here, so playlistsChanged is sent only for a
    // playlist that was created.
    co_await store->create(name);
    emit playlistsChanged();
    co_return name;
}

QCoro::Task<> Dialogs::showAddToPlaylistDialog(std::optional<Playable> playable,
                                               std::optional<medialibrary::Track> track,
                                               QList<medialibrary::Track> tracks)
{
    const Localization &texts = Localization::instance();
    QVariantMap arguments{{QStringLiteral("title"), texts.PLAYLIST_ADD_DIALOG_TITLE},
                          {QStringLiteral("create"), texts.CREATE_NEW_PLAYLIST},
                          {QStringLiteral("cancel"), rendering::label(texts.CANCEL)}};
    const QVariant result = co_await request(QStringLiteral("addToPlaylist"), std::move(arguments));
    bool ok = false;
    const int index = result.toInt(&ok);
    // The store is fetched after the wait, and the row is looked up in its list as it stands now.
    // A missing store or a row outside the list ends the call without a message.
    medialibrary::Playlists *store = playlists();
    if (!result.isValid() || !ok || !store || index < 0 || index >= store->playlists().size())
        co_return;
    // A copy, so that the playlist stays usable while the entries are being written.
    const medialibrary::Playlist playlist = store->playlists().at(index);

    // The entries go in a fixed order: the single track, then the playable with its uri and title,
    // then the list of tracks. Any of the three may be absent.
    QList<medialibrary::Playlists::EntrySource> sources;
    if (track)
        sources.append({*track, std::nullopt, std::nullopt});
    if (playable)
        sources.append({std::nullopt, playable->uri, PlayableExtensions::playlistEntryTitle(*playable)});
    for (const medialibrary::Track &each : std::as_const(tracks))
        sources.append({each, std::nullopt, std::nullopt});

    // One write and one re-read for all of them, however many.
    int added = 0;
    // C++ forbids co_await inside a catch block, so the handler only keeps the text and the
    // message is shown after it.
    QString failure;
    try {
        // Counted first, because the list is moved away in the next line.
        const qsizetype count = sources.size();
        co_await store->createEntries(playlist, std::move(sources));
        added = int(count);
    } catch (...) {
        platform::printError(QStringLiteral("add to playlist"), std::current_exception());
        failure = platform::describeError(std::current_exception());
    }
    // Sent after a failure too, so that views read the store again whatever became of the write.
    emit playlistsChanged();
    if (failure.isNull())
        co_return;
    // Only the first line of the error is shown, above the count. Passing all three strings to one
    // arg() call fills them in a single pass, so a "%1" within the error text is left as it is.
    const QString text = QStringLiteral("%1\n%2: %3")
                             .arg(failure.section(QLatin1Char('\n'), 0, 0), texts.ADDED_N_ENTRIES_TO_PLAYLIST,
                                  QString::number(added));
    co_await showMessage(texts.ERROR, text);
}

QString Dialogs::filterDescription(const QStringList &extensions)
{
    static const QSet<QString> pictures{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                        QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("tga")};
    static const QSet<QString> playlists{QStringLiteral("m3u"), QStringLiteral("wpl"), QStringLiteral("zpl")};
    const Localization &texts = Localization::instance();
    // Starts false for an empty list, which would otherwise pass as all lyrics. Such a list ends
    // up with the audio text.
    bool allLyrics = !extensions.isEmpty();
    bool allPictures = !extensions.isEmpty();
    bool anyPlaylist = false;
    // Lyrics and pictures need every extension to fit, while one playlist type is enough for the
    // playable text. So {"LRC"} is lyrics, {"jpg", "mp3"} is audio and {"mp3", "m3u"} is playable.
    for (const QString &extension : extensions) {
        const QString lower = extension.toLower();
        allLyrics = allLyrics && lower == QLatin1String("lrc");
        allPictures = allPictures && pictures.contains(lower);
        anyPlaylist = anyPlaylist || playlists.contains(lower);
    }
    if (allLyrics)
        return texts.PICK_LYRICS_FILES;
    if (allPictures)
        return texts.PICK_IMAGE_FILES;
    return anyPlaylist ? texts.PICK_PLAYABLE_FILES : texts.PICK_AUDIO_FILES;
}

QString Dialogs::nameFilter(const QStringList &extensions)
{
    // Every extension in lower case, then every one in upper case.
    QStringList lower;
    QStringList upper;
    for (const QString &extension : extensions) {
        const QString small = QStringLiteral("*.") + extension.toLower();
        // Skips empty extensions and repeats in any letter case. {"MP3", "mp3", "Ogg"} gives
        // "*.mp3 *.ogg *.MP3 *.OGG"; the upper case forms matter where file names are matched by
        // case.
        if (extension.isEmpty() || lower.contains(small))
            continue;
        lower << small;
        const QString large = QStringLiteral("*.") + extension.toUpper();
        // An extension without letters is the same in both cases and is listed once.
        if (large != small)
            upper << large;
    }
    return QStringLiteral("%1 (%2)").arg(filterDescription(extensions), (lower + upper).join(QLatin1Char(' ')));
}

QString Dialogs::musicFolder()
{
    if (!Configuration::isInitialized())
        return {};
    // The first library folder that exists on disk wins; configured folders that are missing, such
    // as on an unplugged drive, are passed over. An empty result means there is none.
    const QStringList folders = Configuration::instance().mediaLibraryDirectories();
    for (const QString &folder : folders) {
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return {};
}

QString Dialogs::startFolder()
{
    // The music location may be unknown or name a folder that was never created, so it is checked
    // before use.
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (!music.isEmpty() && QFileInfo(music).isDir())
        return music;
    return QDir::homePath();
}

namespace {

std::optional<QString> localPath(const QVariant &chosen)
{
    // A dismissed dialog's invalid QVariant turns into an empty URL and so into nullopt.
    const QUrl url = chosen.toUrl();
    if (url.isEmpty())
        return std::nullopt;
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// Marks a toolkit dialog whose parts were handed out.
constexpr char kDressed[] = "sonarellDressed";

QQuickItem *firstOf(QObject *root, const char *className)
{
    if (!root)
        return nullptr;
    // Searches all descendants, not just direct children. Comparing by class name reaches the
    // toolkit's private types without their headers.
    const QList<QQuickItem *> children = root->findChildren<QQuickItem *>();
    for (QQuickItem *child : children) {
        if (child->inherits(className))
            return child;
    }
    return nullptr;
}

// The parts of one of the toolkit's file or folder dialogs: its listing is
// its content item, the path bar and the filter box stand in its header and
// footer.
QVariantMap pickerParts(QObject *picker)
{
    const bool folders = picker->inherits("QQuickFolderDialogImpl");
    // Read by property name, as the dialog's type is private. A value that is no item gives null,
    // which firstOf() accepts.
    auto *header = picker->property("header").value<QQuickItem *>();
    auto *footer = picker->property("footer").value<QQuickItem *>();
    QVariantMap parts{
        {QStringLiteral("picker"), QVariant::fromValue(picker)},
        {QStringLiteral("folders"), folders},
        {QStringLiteral("view"), picker->property("contentItem")},
        {QStringLiteral("crumbs"), QVariant::fromValue<QObject *>(firstOf(header, "QQuickFolderBreadcrumbBar"))},
        {QStringLiteral("filters"), QVariant::fromValue<QObject *>(folders ? nullptr : firstOf(footer, "QQuickComboBox"))}};
    return parts;
}

} // namespace

// Adapts the toolkit's own file and folder dialogs in a window. It can be called repeatedly:
// modality and colours are applied to each dialog every time, but only dialogs not handed out
// before are returned.
QVariantList Dialogs::dressPickers(QObject *within, const QColor &surface)
{
    QVariantList found;
    auto *item = qobject_cast<QQuickItem *>(within);
    // Accepts an item or the window itself. Null, another kind of object or an item not yet in a
    // window gives an empty list.
    QQuickWindow *window = item ? item->window() : qobject_cast<QQuickWindow *>(within);
    if (!window)
        return found;
    // The style draws the surface as its shadow's layer, a shader effect
    // that the software renderer leaves out (and the surface with it).
    const QSGRendererInterface *renderer = window->rendererInterface();
    const bool software = renderer && renderer->graphicsApi() == QSGRendererInterface::Software;
    const QList<QObject *> objects = window->findChildren<QObject *>();
    for (QObject *object : objects) {
        if (!object->inherits("QQuickFileDialogImpl") && !object->inherits("QQuickFolderDialogImpl"))
            continue;
        object->setProperty("modal", true);
        object->setProperty("dim", true);
        if (!object->property(kDressed).toBool()) {
            // Kept as a dynamic property on the dialog, so the mark goes away with it and a newly
            // made dialog is handed out again.
            object->setProperty(kDressed, true);
            found.append(QVariant(pickerParts(object)));
        }
        if (software) {
            if (QObject *surfaceItem = object->property("background").value<QObject *>())
                QQmlProperty(surfaceItem, QStringLiteral("layer.enabled")).write(false);
        }
        // An invalid or fully transparent colour leaves the style's own colours in place. The
        // steps above have been done by then.
        if (!surface.isValid() || surface.alpha() == 0)
            continue;
        // The surface and the bars above and below the listing.
        for (const char *part : {"background", "header", "footer"}) {
            QObject *partItem = object->property(part).value<QObject *>();
            if (!partItem)
                continue;
            // The dialog's background is itself the thing to paint, while header and footer are
            // controls that each carry a background of their own.
            QObject *paint = qstrcmp(part, "background") == 0 ? partItem
                                                               : partItem->property("background").value<QObject *>();
            // Setting an undeclared property would silently create a dynamic one, so only items
            // that have a colour are painted.
            if (paint && paint->property("color").isValid())
                paint->setProperty("color", surface);
        }
        // The file dialog's buttons stand in a grid below the listing, on
        // a box of their own.
        if (QQuickItem *buttons = firstOf(object->property("footer").value<QQuickItem *>(), "QQuickDialogButtonBox")) {
            QObject *paint = buttons->property("background").value<QObject *>();
            if (paint && paint->property("color").isValid())
                paint->setProperty("color", surface);
        }
    }
    return found;
}

QCoro::Task<std::optional<QString>> Dialogs::pickFile(QStringList extensions, QString folder)
{
    const QStringList filters{nameFilter(extensions)};
    // A FilePicker that was set takes over entirely: it gets the filters but not the folder, and
    // no presenter is needed.
    if (m_picker) {
        auto picked = co_await m_picker->pickFile(filters);
        co_return picked;
    }
    // The presenter's file dialog, opened in the given folder, else in the
    // music folder (never where the program happened to be started).
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = musicFolder();
    QVariantMap arguments{{QStringLiteral("nameFilters"), filters}};
    // With neither a given folder nor a library folder the argument is left out, and the presenter
    // is told nothing about where to start.
    if (!folder.isEmpty())
        arguments.insert(QStringLiteral("folder"), QUrl::fromLocalFile(folder));
    const QVariant chosen = co_await request(QStringLiteral("file"), std::move(arguments));
    co_return localPath(chosen);
}

QCoro::Task<std::optional<QString>> Dialogs::pickDirectory()
{
    if (m_picker) {
        auto picked = co_await m_picker->pickDirectory();
        co_return picked;
    }
    // Opened where the user keeps music, else in the home folder (never
    // where the program happened to be started).
    QVariantMap arguments{{QStringLiteral("folder"), QUrl::fromLocalFile(startFolder())}};
    const QVariant chosen = co_await request(QStringLiteral("folder"), std::move(arguments));
    co_return localPath(chosen);
}

QCoro::Task<std::optional<QString>> Dialogs::pickSaveFile(QString suggestedName)
{
    if (m_picker) {
        auto picked = co_await m_picker->pickSaveFile(suggestedName);
        co_return picked;
    }
    QVariantMap arguments{{QStringLiteral("name"), suggestedName}};
    const QVariant chosen = co_await request(QStringLiteral("saveFile"), std::move(arguments));
    co_return localPath(chosen);
}

QCoro::Task<std::optional<QString>> Dialogs::pickResource(QString title)
{
    const Localization &texts = Localization::instance();
    QVariantMap arguments{{QStringLiteral("title"), title},
                          {QStringLiteral("file"), texts.FILE},
                          {QStringLiteral("url"), texts.URL}};
    const QVariantMap result = (co_await request(QStringLiteral("resource"), std::move(arguments))).toMap();
    // The first dialog answers with a file, with "url" set to true to ask for an address, or with
    // nothing when dismissed. Only the address leads to a second dialog.
    if (result.contains(QStringLiteral("file")))
        co_return result.value(QStringLiteral("file")).toString();
    if (!result.value(QStringLiteral("url")).toBool())
        co_return std::nullopt;
    Validator address = [](const QString &text) -> std::optional<QString> {
        const platform::ClassifiedAddress classified = platform::classifyAddress(text);
        // Refuses the text with an empty reason: validate() still returns a valid value, so the
        // input counts as refused though there is nothing to explain.
        if (classified.kind == platform::AddressKind::Other)
            return QString();
        return std::nullopt;
    };
    const QString entered =
        co_await showInput(title, texts.URL, texts.OK, std::move(address), QStringLiteral("url"), QStringLiteral("none"));
    if (entered.isEmpty())
        co_return std::nullopt;
    co_return entered;
}

namespace {

QVariant toVariant(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

} // namespace

QCoro::QmlTask Dialogs::message(const QString &title, const QString &text)
{
    // The lambda captures nothing and takes everything as parameters by value. Parameters are
    // copied into the coroutine's frame, whereas captures would be lost with the temporary lambda
    // at the end of this statement. The wrappers below follow the same pattern.
    return [](Dialogs *self, QString title, QString text) -> QCoro::Task<QVariant> {
        co_await self->showMessage(title, text);
        co_return QVariant();
    }(this, title, text);
}

QCoro::QmlTask Dialogs::confirmation(const QString &title, const QString &text, const QString &positive,
                                     const QString &negative, bool barrierDismissible)
{
    return [](Dialogs *self, QString title, QString text, QString positive, QString negative,
              bool dismissible) -> QCoro::Task<QVariant> {
        const bool confirmed = co_await self->showConfirmation(title, text, positive, negative, dismissible);
        co_return QVariant(confirmed);
    }(this, title, text, positive, negative, barrierDismissible);
}

QCoro::QmlTask Dialogs::selection(const QString &title, const QStringList &captions, int initial, bool actions,
                                  bool radio, const QList<int> &marked)
{
    return [](Dialogs *self, QString title, QStringList captions, int initial, bool actions, bool radio,
              QList<int> marked) -> QCoro::Task<QVariant> {
        // QML has no optional, so a negative initial row stands for none.
        const std::optional<int> chosen = co_await self->showSelection(
            title, captions, initial >= 0 ? std::optional<int>(initial) : std::nullopt, actions, radio, marked);
        // Row 0 is a valid choice but false as a JavaScript condition, so QML has to compare the
        // result with undefined.
        co_return chosen ? QVariant(*chosen) : QVariant();
    }(this, title, captions, initial, actions, radio, marked);
}

QCoro::QmlTask Dialogs::createPlaylist()
{
    return [](Dialogs *self) -> QCoro::Task<QVariant> {
        try {
            const std::optional<QString> name = co_await self->showCreatePlaylistDialog();
            co_return toVariant(name);
        } catch (...) {
            platform::printError(QStringLiteral("create playlist"), std::current_exception());
            co_return QVariant();
        }
    }(this);
}

QCoro::QmlTask Dialogs::pickResourceFile()
{
    return [](Dialogs *self) -> QCoro::Task<QVariant> {
        try {
            // No folder is given, so the dialog opens in a library folder if there is one.
            const std::optional<QString> file = co_await self->pickFile(resourceExtensions);
            co_return toVariant(file);
        } catch (...) {
            platform::printError(QStringLiteral("pick file"), std::current_exception());
            co_return QVariant();
        }
    }(this);
}

QCoro::QmlTask Dialogs::resource(const QString &title)
{
    return [](Dialogs *self, QString title) -> QCoro::Task<QVariant> {
        // Resolves to a path or an address as text, or to undefined if the user backed out of
        // either dialog.
        const std::optional<QString> chosen = co_await self->pickResource(title);
        co_return toVariant(chosen);
    }(this, title);
}
