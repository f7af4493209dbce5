/*
 * Backs the tag editor of one audio file with a list model of key and text rows and a notifier
 * that opens the file, tracks edits and saves them. setResource() starts the open; openWriter()
 * reads tags and cover into a baseline, and updateFlags() compares the rows and the shown cover
 * with it. Row edits stay in the model until saveTask() turns the differences into writer calls,
 * updates the library and reopens the file. Cover edits go to the writer at once and are read
 * back. m_loading and m_busy keep these operations apart.
 */
#include "app/ui/tag_editor/tag_editor_notifier.h"

#include "app/api/track_search.h"
#include "app/core/media_library/application_media_library.h"
#include "app/core/network/network_access.h"
#include "app/localization/localization.h"
#include "app/ui/tag_editor/cover_bytes.h"
#include "app/utils/covers/cover_resolver.h"
#include "app/utils/dialogs/dialogs.h"
#include "medialibrary/playlists/playlists.h"
#include "medialibrary/src/utils/hash_encoder.h"
#include "platform/async.h"
#include "platform/temp_file.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

Q_LOGGING_CATEGORY(lcTagEditor, "sonarell.tageditor")

// --- TagPropertiesModel ------------------------------------------------------

int TagPropertiesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TagPropertiesModel::data(const QModelIndex &index, int role) const
{
    // Refuses indexes that are out of range, have a parent or belong to another model, so that
    // at() below gets a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole:
        return row.key;
    case TextRole:
    case Qt::DisplayRole:
        return row.text;
    }
    return {};
}

QHash<int, QByteArray> TagPropertiesModel::roleNames() const
{
    return {{KeyRole, "key"}, {TextRole, "text"}};
}

int TagPropertiesModel::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

void TagPropertiesModel::reset(QList<Row> rows)
{
    const int before = count();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (before != count())
        emit countChanged();
}

// Updates the row of the key, or appends one when the key is new, so a caller that must not create
// rows checks first, as TagEditorNotifier::setText() does. An unchanged text emits nothing.
void TagPropertiesModel::setText(const QString &key, const QString &text)
{
    const int row = indexOf(key);
    if (row < 0) {
        beginInsertRows({}, count(), count());
        m_rows.append({key, text});
        endInsertRows();
        emit countChanged();
        return;
    }
    if (m_rows[row].text == text)
        return;
    m_rows[row].text = text;
    emit dataChanged(index(row), index(row), {TextRole});
}

void TagPropertiesModel::remove(const QString &key)
{
    const int row = indexOf(key);
    if (row < 0)
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

// --- TagEditorNotifier -------------------------------------------------------

const QStringList TagEditorNotifier::multiValueKeys = {
    QStringLiteral("ARTIST"),    QStringLiteral("ARTISTS"),   QStringLiteral("ALBUMARTIST"),
    QStringLiteral("GENRE"),     QStringLiteral("COMPOSER"),  QStringLiteral("LYRICIST"),
    QStringLiteral("PERFORMER"), QStringLiteral("CONDUCTOR"), QStringLiteral("ARRANGER"),
    QStringLiteral("REMIXER"),   QStringLiteral("PRODUCER"),  QStringLiteral("ENGINEER"),
    QStringLiteral("MIXER"),     QStringLiteral("DJMIXER"),   QStringLiteral("MOOD")};

TagEditorNotifier::TagEditorNotifier(QObject *parent)
    : QObject(parent)
    , m_model(new TagPropertiesModel(this))
    , m_libraryUpdate(&TagEditorNotifier::updateApplicationLibrary)
    , m_slowSave(new QTimer(this))
{
    m_slowSave->setSingleShot(true);
    m_slowSave->setInterval(slowSaveDelay);
    connect(m_slowSave, &QTimer::timeout, this, [this] { setFlag(m_savingSlowly, m_loading); });
}

TagEditorNotifier::~TagEditorNotifier()
{
    // A running operation keeps the writer alive and ends on its own; the
    // file of the shown cover goes with the editor.
    if (m_writer)
        platform::runDetached([](std::shared_ptr<tags::TagWriter> writer) -> QCoro::Task<> {
            // The writer comes in as a parameter, which the coroutine frame owns until dispose()
            // ends; a capture would die with the lambda object before that.
            co_await writer->dispose();
        }(std::move(m_writer)), QStringLiteral("TagEditorNotifier: dispose"));
    if (!m_coverFile.isEmpty())
        QFile::remove(m_coverFile);
}

// Takes the first non-empty path and ignores later calls, so one editor serves one file for its
// whole life. The open runs detached; opened() waits for its end.
void TagEditorNotifier::setResource(const QString &resource)
{
    if (!m_resource.isEmpty() || resource.isEmpty())
        return;
    m_resource = resource;
    emit resourceChanged();
    platform::runDetached(initialize(), QStringLiteral("TagEditorNotifier: open"));
}

void TagEditorNotifier::setLibraryUpdate(LibraryUpdate update)
{
    m_libraryUpdate = std::move(update);
}

void TagEditorNotifier::setFlag(bool &flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    emit stateChanged();
}

// Must be called inside a catch block: the log entry is made from std::current_exception(), which
// is null elsewhere. The text goes out through errorOccurred.
void TagEditorNotifier::fail(const QString &context, const QString &text)
{
    platform::printError(lcTagEditor(), QStringLiteral("TagEditorNotifier: ") + context, std::current_exception());
    emit errorOccurred(text);
}

// Makes the one-line text of a property: {"Rock ", "Pop"} becomes "Rock; Pop". splitValues() takes
// it apart again for a save.
QString TagEditorNotifier::joinValues(const QStringList &values)
{
    QStringList trimmed;
    for (const QString &value : values)
        trimmed << value.trimmed();
    return trimmed.join(QStringLiteral("; "));
}

// Splits at ";" only for a key in multiValueKeys or one that had at least two values in the file.
// A GENRE of "Rock; ;Pop" gives Rock and Pop, while a TITLE of "A; B" that was read as a single
// value stays whole.
QStringList TagEditorNotifier::splitValues(const QString &key, const QString &text) const
{
    if (!multiValueKeys.contains(key) && m_oldValues.value(key).size() < 2)
        return {text};
    QStringList values;
    for (const QString &part : text.split(u';')) {
        if (!part.trimmed().isEmpty())
            values << part.trimmed();
    }
    return values;
}

// Leaves out rows whose text is blank, so clearing a field counts as removing the property when
// saveTask() compares this with m_oldTexts.
QList<std::pair<QString, QString>> TagEditorNotifier::propertiesMap() const
{
    QList<std::pair<QString, QString>> map;
    for (const TagPropertiesModel::Row &row : m_model->rows()) {
        const QString text = row.text.trimmed();
        if (!text.isEmpty())
            map.append({row.key, text});
    }
    return map;
}

// Works out both flags afresh from the baseline, so typing the old text back clears the flag
// again.
void TagEditorNotifier::updateFlags()
{
    // Compared as maps: order does not matter.
    auto sorted = [](QList<std::pair<QString, QString>> map) {
        std::sort(map.begin(), map.end());
        return map;
    };
    setFlag(m_propertiesChanged, sorted(propertiesMap()) != sorted(m_oldTexts));
    setFlag(m_coverChanged, m_currentCover != m_oldCover);
}

// Takes over the shown cover and writes it to a temporary file for the view. When that fails the
// path stays empty but m_currentCover is kept, so the picture can still be saved or exported.
void TagEditorNotifier::setCurrentCover(std::optional<tags::CoverData> cover)
{
    m_currentCover = std::move(cover);
    // A new file per picture, so that the view loads it anew.
    if (!m_coverFile.isEmpty())
        QFile::remove(m_coverFile);
    m_coverFile.clear();
    if (m_currentCover && !m_currentCover->data.isEmpty()) {
        try {
            const QString path = platform::createTempFile();
            QFile file(path);
            if (file.open(QIODevice::WriteOnly) && file.write(m_currentCover->data) == m_currentCover->data.size())
                m_coverFile = path;
            else
                QFile::remove(path);
        } catch (const std::exception &error) {
            platform::printError(lcTagEditor(), QStringLiteral("TagEditorNotifier: cover file"), error);
        }
    }
    emit coverChangedSignal();
    updateFlags();
}

bool TagEditorNotifier::hasProperty(const QString &key) const
{
    return m_model->indexOf(key) >= 0;
}

void TagEditorNotifier::addProperty(const QString &key, const QString &value)
{
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        return;
    // Three cases: a new key gets a row, even an empty one; a known key with a value is
    // overwritten; a known key without a value is left alone. For a new key without a value
    // indexOf() is -1, and value(-1) yields a default Row with an empty text.
    if (!hasProperty(trimmed) || !value.isEmpty())
        m_model->setText(trimmed, value.isEmpty() ? m_model->rows().value(m_model->indexOf(trimmed)).text : value);
    updateFlags();
}

void TagEditorNotifier::removeProperty(const QString &key)
{
    m_model->remove(key);
    updateFlags();
}

void TagEditorNotifier::setText(const QString &key, const QString &text)
{
    // The model's setText() would append a row for an unknown key; here a late edit of a removed
    // row is dropped instead.
    if (!hasProperty(key))
        return;
    m_model->setText(key, text);
    updateFlags();
}

// Returns at once when the open has already ended, successfully or not; waiting then would hang,
// since openEnded does not come a second time.
QCoro::Task<> TagEditorNotifier::opened()
{
    // Emitted once, when the open has ended.
    if (!m_opened)
        co_await qCoro(this, &TagEditorNotifier::openEnded);
}

QCoro::Task<> TagEditorNotifier::initialize()
{
    // The editor may be destroyed while the coroutine is suspended, so members may be used after a
    // wait only once self has been checked.
    QPointer<TagEditorNotifier> self(this);
    setFlag(m_loading, true);
    setFlag(m_busy, true);
    try {
        co_await openWriter(false);
        if (!self)
            co_return;
        m_opened = true;
        setFlag(m_busy, false);
        setFlag(m_loading, false);
        emit stateChanged();
        emit openEnded();
    } catch (...) {
        if (!self)
            co_return;
        // The editor stays on its progress indicator: nothing to edit.
        m_opened = true;
        // m_loading and m_busy stay set here, which makes saving, filling and the cover actions
        // return at their first check.
        fail(QStringLiteral("open ") + m_resource, Localization::instance().TAG_EDITOR_ERROR_UNKNOWN_AUDIO_FILE);
        emit stateChanged();
        emit openEnded();
    }
}

// Opens the file with a new writer and makes what it holds the baseline for change detection.
// Members are touched only after the last wait, so an exception on the way leaves the previous
// writer and baseline in place. With keepEdits the rows and the shown cover stay and are compared
// with the new baseline; without it they are replaced by the file's.
QCoro::Task<> TagEditorNotifier::openWriter(bool keepEdits)
{
    QPointer<TagEditorNotifier> self(this);
    auto writer = std::make_shared<tags::TagWriter>(m_resource);
    const tags::PropertyMap values = co_await writer->getProperties();
    std::optional<tags::CoverData> cover = co_await writer->getCover();
    // A file no save can go through is said at once, not after the edits;
    // so is one whose tags, or whose cover, alone cannot be saved, tried
    // as the save does it.
    const Localization &texts = Localization::instance();
    QString lockedReason;
    QString lockedDetail;
    bool coverLocked = false;
    QString coverLockedReason;
    const auto sentence = [](QString text) {
        // "no room left" becomes "No room left."; an empty reason stays empty instead of turning
        // into a lone full stop.
        return text.isEmpty() ? text : text.front().toUpper() + text.mid(1) + u'.';
    };
    try {
        const tags::SaveCheck check = co_await writer->checkSave();
        // A refusal names one half: Tags locks the texts and leaves the cover open, Cover does the
        // reverse. The exceptions caught below lock both.
        if (check.refused == tags::SaveCheck::Refused::Tags) {
            lockedReason = texts.TAG_EDITOR_LOCKED_UNREAD_TAGS;
            lockedDetail = sentence(check.reason) + u' ' + texts.TAG_EDITOR_LOCKED_COVER_EDITABLE;
        } else if (check.refused == tags::SaveCheck::Refused::Cover) {
            coverLocked = true;
            coverLockedReason = texts.TAG_EDITOR_COVER_LOCKED + u' ' + sentence(check.reason);
        }
    } catch (const tags::UnreadTagsException &error) {
        lockedReason = texts.TAG_EDITOR_LOCKED_UNREAD_TAGS;
        lockedDetail = sentence(error.reason());
        coverLocked = true;
    } catch (const tags::UnknownAudioLengthException &error) {
        lockedReason = texts.TAG_EDITOR_LOCKED_UNKNOWN_AUDIO_LENGTH;
        lockedDetail = sentence(error.reason());
        coverLocked = true;
    }
    if (!self) {
        platform::runDetached(writer->dispose(), QStringLiteral("TagEditorNotifier: dispose"));
        co_return;
    }
    if (m_writer)
        platform::runDetached([](std::shared_ptr<tags::TagWriter> old) -> QCoro::Task<> {
            co_await old->dispose();
        }(std::move(m_writer)), QStringLiteral("TagEditorNotifier: dispose"));
    m_writer = std::move(writer);
    if (lockedReason != m_lockedReason || lockedDetail != m_lockedDetail || coverLocked != m_coverLocked
        || coverLockedReason != m_coverLockedReason) {
        m_lockedReason = lockedReason;
        m_lockedDetail = lockedDetail;
        m_coverLocked = coverLocked;
        m_coverLockedReason = coverLockedReason;
        emit stateChanged();
    }
    m_oldValues = values;
    m_oldTexts.clear();
    QList<TagPropertiesModel::Row> rows;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString text = joinValues(it.value());
        // A property with a blank text gets neither a row nor an entry in m_oldTexts, so a save
        // does not take it for one the user removed.
        if (text.trimmed().isEmpty())
            continue;
        // Trimmed like the texts of propertiesMap(), or surrounding blanks in the file would read
        // as an edit.
        m_oldTexts.append({it.key(), text.trimmed()});
        rows.append({it.key(), text});
    }
    m_oldCover = cover;
    if (keepEdits) {
        updateFlags();
        co_return;
    }
    m_model->reset(std::move(rows));
    setCurrentCover(std::move(cover));
}

// Writes the difference between the rows and the baseline, tells the library, then reopens the
// file. written and changedMeanwhile carry the outcome past the catch blocks and decide what the
// reopen keeps. Does nothing while another operation runs or when nothing has changed.
QCoro::Task<> TagEditorNotifier::saveTask()
{
    if (!m_opened || m_loading || m_busy || !(m_propertiesChanged || m_coverChanged) || !m_writer)
        co_return;
    QPointer<TagEditorNotifier> self(this);
    const Localization &texts = Localization::instance();
    setFlag(m_saved, true);
    setFlag(m_saving, true);
    setFlag(m_loading, true);
    m_slowSave->start();
    const QString resource = m_resource;
    bool written = false;
    // The user's edits, laid again over the file as another program left it.
    struct Edits {
        QList<std::pair<QString, QString>> texts;
        QStringList removals;
        bool coverChanged = false;
        std::optional<tags::CoverData> cover;
    } edits;
    bool changedMeanwhile = false;
    try {
        // The last reopen failed: open the file again first.
        if (m_writerStale) {
            // Keeps the edits but renews the baseline, so that the differences below are taken
            // against the file as it is now.
            co_await openWriter(true);
            if (!self)
                co_return;
            m_writerStale = false;
        }
        // Held locally because the destructor empties m_writer. From the first wait on, the steps
        // up to save() use only locals and do not check self, so they do not end early when the
        // editor closes.
        const std::shared_ptr<tags::TagWriter> writer = m_writer;
        // Everything the save writes, worked out before the first wait: the
        // editor may be gone by the time a step ends.
        const QList<std::pair<QString, QString>> current = propertiesMap();
        // With a baseline of ARTIST "A", GENRE "Rock" and TITLE "T", and rows ARTIST "B" and TITLE
        // "T", GENRE is removed, ARTIST is set to B and TITLE is not touched.
        QStringList removals;
        for (const auto &[key, text] : std::as_const(m_oldTexts)) {
            const bool kept = std::any_of(current.cbegin(), current.cend(),
                                          [&key = key](const auto &entry) { return entry.first == key; });
            if (!kept)
                removals << key;
        }
        QList<std::pair<QString, QStringList>> changes;
        for (const auto &[key, text] : current) {
            const auto old = std::find_if(m_oldTexts.cbegin(), m_oldTexts.cend(),
                                          [&key = key](const auto &entry) { return entry.first == key; });
            if (old == m_oldTexts.cend() || old->second != text) {
                changes.append({key, splitValues(key, text)});
                edits.texts.append({key, text});
            }
        }
        edits.removals = removals;
        edits.coverChanged = m_coverChanged;
        edits.cover = m_currentCover;
        const bool coverChanged = m_coverChanged;
        const std::optional<tags::CoverData> cover = m_currentCover;
        for (const QString &key : std::as_const(removals)) {
            qCInfo(lcTagEditor).noquote() << "TagEditorNotifier: save: Remove property:" << key;
            co_await writer->removeProperty(key);
        }
        for (const auto &[key, values] : std::as_const(changes)) {
            qCInfo(lcTagEditor).noquote() << "TagEditorNotifier: save: Set property:" << key << ":" << values;
            co_await writer->setProperty(key, values);
        }
        // The cover as shown: set again, so that a retry after a failed save
        // (which drops the writer's changes) writes it too.
        if (coverChanged) {
            if (cover)
                co_await writer->setCover(*cover);
            else
                co_await writer->removeCover();
        }
        co_await writer->save();
        written = true;
    } catch (const tags::ReadOnlyFileException &) {
        if (self)
            fail(QStringLiteral("save ") + resource, texts.TAG_EDITOR_ERROR_READ_ONLY);
    } catch (const tags::DiskFullException &error) {
        // Expected conditions: one line in the log, the reason on screen.
        if (self) {
            platform::printWarning(lcTagEditor(), QStringLiteral("TagEditorNotifier: save ") + resource, error);
            emit errorOccurred(texts.TAG_EDITOR_ERROR_DISK_FULL);
        }
    } catch (const tags::UnreadTagsException &error) {
        // Nothing was written: a save would have lost tags the editor cannot
        // show. The log names them.
        if (self) {
            platform::printWarning(lcTagEditor(), QStringLiteral("TagEditorNotifier: save ") + resource, error);
            emit errorOccurred(texts.TAG_EDITOR_ERROR_UNREAD_TAGS);
        }
    } catch (const tags::UnknownAudioLengthException &error) {
        if (self) {
            platform::printWarning(lcTagEditor(), QStringLiteral("TagEditorNotifier: save ") + resource, error);
            emit errorOccurred(texts.TAG_EDITOR_ERROR_UNKNOWN_AUDIO_LENGTH);
        }
    } catch (const tags::PropertyRefusedException &error) {
        // Nothing was saved: the file's tag cannot hold the value as typed.
        if (self) {
            platform::printWarning(lcTagEditor(), QStringLiteral("TagEditorNotifier: save ") + resource, error);
            emit errorOccurred(StringExtensions::fillPlaceholders(texts.TAG_EDITOR_ERROR_VALUE_REFUSED_KEY,
                                                                  {{QStringLiteral("KEY"), error.key()}}));
        }
    } catch (const tags::FileChangedException &error) {
        changedMeanwhile = true;
        if (self) {
            platform::printWarning(lcTagEditor(), QStringLiteral("TagEditorNotifier: save ") + resource, error);
            emit errorOccurred(texts.TAG_EDITOR_ERROR_FILE_CHANGED);
        }
    } catch (...) {
        if (self)
            fail(QStringLiteral("save ") + resource, texts.TAG_EDITOR_ERROR_SAVE);
    }
    if (!self)
        co_return;
    if (written) {
        try {
            // Has its own try block, so that a failure here is reported as a library problem and
            // not as a failed save.
            co_await m_libraryUpdate(resource);
        } catch (...) {
            if (!self)
                co_return;
            // The file holds the new tags; only the library lags behind.
            fail(QStringLiteral("library update ") + resource, texts.TAG_EDITOR_SAVED_LIBRARY_NOT_UPDATED);
        }
        if (!self)
            co_return;
    }
    // A new writer in every case: after a failure the next save must work.
    try {
        // After a success the rows are rebuilt from what the file now holds. After a plain failure
        // the edits stay for another try. When the file had changed, its own rows come in first
        // and only the edited keys are put back, so another program's changes to other keys
        // survive.
        co_await openWriter(!written && !changedMeanwhile);
        if (self)
            m_writerStale = false;
        if (self && changedMeanwhile) {
            // The file as it now is, with the user's edits over it.
            for (const QString &key : std::as_const(edits.removals))
                m_model->remove(key);
            for (const auto &[key, text] : std::as_const(edits.texts))
                m_model->setText(key, text);
            if (edits.coverChanged)
                setCurrentCover(edits.cover);
        }
    } catch (...) {
        if (!self)
            co_return;
        // m_writer is still the one from before the reopen, so the next saveTask() must open a
        // fresh one before using it.
        m_writerStale = true;
        // After a failed save that failure was said; the next save opens
        // the file again.
        if (written)
            fail(QStringLiteral("reopen ") + resource, texts.TAG_EDITOR_ERROR_UNKNOWN_AUDIO_FILE);
        else
            platform::printError(lcTagEditor(), QStringLiteral("TagEditorNotifier: reopen ") + resource,
                                 std::current_exception());
    }
    if (!self)
        co_return;
    // Stopped here because a timer left running could fire during a later fill, find m_loading set
    // and report a slow save.
    m_slowSave->stop();
    setFlag(m_savingSlowly, false);
    setFlag(m_loading, false);
    setFlag(m_saving, false);
    updateFlags();
}

void TagEditorNotifier::save()
{
    platform::runDetached(saveTask(), QStringLiteral("TagEditorNotifier: save"));
}

// Brings the library in line with the saved file. The old track is looked up first, because its
// cover key and hash are still needed after reread() has replaced it. Exceptions go to saveTask(),
// which reports them.
QCoro::Task<> TagEditorNotifier::updateApplicationLibrary(QString resource)
{
    if (!ApplicationMediaLibrary::isInitialized())
        co_return;
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    const QString uri = QDir::cleanPath(resource);
    const std::optional<medialibrary::Track> old = library.lookupTrack(medialibrary::TrackLookupKey{uri});
    // A file outside the library changes nothing there.
    if (!old)
        co_return;
    CoverResolver &covers = CoverResolver::instance();
    const QString imageKey = CoverResolver::itemKey(*old);
    covers.reset(imageKey);
    QFile::remove(medialibrary::HashEncoder::trackUriToCoverFile(library.covers(), uri));
    // One write replaces the track: never a removal (which would send the
    // file to the trash by default) followed by an add that may fail.
    const medialibrary::Track fresh = co_await library.reread(uri);
    // The views look the new picture up.
    covers.reset(imageKey);
    covers.reset(CoverResolver::itemKey(fresh));
    covers.reset(uri);
    const QString oldHash = medialibrary::HashEncoder::trackToHash(*old);
    const QString newHash = medialibrary::HashEncoder::trackToHash(fresh);
    // Playlists refer to tracks by hash. When the new tags give another one, the entries must be
    // moved to it or they would still name the old hash.
    if (oldHash != newHash)
        co_await library.playlists().replaceHash(oldHash, newHash, uri);
}

// Reads the picture on a worker thread, checks its size and type, then hands it to setCover().
// m_busy stays set until setCover() ends or the picture is refused.
QCoro::Task<> TagEditorNotifier::setCoverFile(QString path)
{
    QPointer<TagEditorNotifier> self(this);
    const Localization &texts = Localization::instance();
    setFlag(m_busy, true);
    auto read = [path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > coverbytes::kMaximumSize)
            return std::nullopt;
        // Asks for one byte more than allowed, since the file can grow after the size check: a
        // read that returns 16777217 bytes is over the limit of 16777216.
        QByteArray bytes = file.read(coverbytes::kMaximumSize + 1);
        if (bytes.size() > coverbytes::kMaximumSize)
            return std::nullopt;
        return bytes;
    };
    const std::optional<QByteArray> bytes = co_await QtConcurrent::run(read);
    if (!self)
        co_return;
    const std::optional<QString> type = bytes ? coverbytes::mimeType(*bytes) : std::nullopt;
    if (!type) {
        setFlag(m_busy, false);
        qCWarning(lcTagEditor).noquote() << "TagEditorNotifier: not a JPEG or PNG of at most 16 MiB:" << path;
        emit errorOccurred(texts.TAG_EDITOR_ERROR_UNKNOWN_IMAGE_FILE);
        co_return;
    }
    tags::CoverData cover;
    cover.data = *bytes;
    cover.mimeType = *type;
    co_await setCover(std::move(cover));
}

// Gives the cover to the writer and reads it back, so that the editor shows what the writer holds.
// The file itself is written by the next save. m_busy is cleared at the end, also for a caller
// that had set it.
QCoro::Task<> TagEditorNotifier::setCover(tags::CoverData cover)
{
    QPointer<TagEditorNotifier> self(this);
    setFlag(m_busy, true);
    const std::shared_ptr<tags::TagWriter> writer = m_writer;
    try {
        if (!writer)
            throw tags::DisposedException();
        co_await writer->setCover(std::move(cover));
        std::optional<tags::CoverData> current = co_await writer->getCover();
        if (!self)
            co_return;
        setCurrentCover(std::move(current));
    } catch (...) {
        if (!self)
            co_return;
        fail(QStringLiteral("set cover"), Localization::instance().TAG_EDITOR_ERROR_SET_COVER);
    }
    setFlag(m_busy, false);
}

void TagEditorNotifier::pickCover()
{
    if (m_busy || m_loading)
        return;
    platform::runDetached([](QPointer<TagEditorNotifier> self) -> QCoro::Task<> {
        // Held while the dialog is open, so that no save, fill or second pick starts meanwhile.
        // The coroutine runs up to its first wait inside the call, so self is still valid here.
        self->setFlag(self->m_busy, true);
        // A named list: GCC 12 mishandles braced temporaries in co_await.
        const QStringList extensions{QStringLiteral("JPG"), QStringLiteral("JPEG"), QStringLiteral("PNG")};
        // Opened in the track's folder, where its cover pictures usually lie.
        const QString folder = QFileInfo(self->m_resource).absolutePath();
        const std::optional<QString> path = co_await Dialogs::instance().pickFile(extensions, folder);
        if (!self)
            co_return;
        // On a cancelled dialog nothing else would clear the flag; after a choice setCoverFile()
        // sees to it.
        if (!path) {
            self->setFlag(self->m_busy, false);
            co_return;
        }
        co_await self->setCoverFile(*path);
    }(this), QStringLiteral("TagEditorNotifier: set cover"));
}

// Works like setCover(), down to reading the cover back, but a failure is only logged. m_oldCover
// is kept, which lets revertCover() bring the picture back.
QCoro::Task<> TagEditorNotifier::removeCoverTask()
{
    QPointer<TagEditorNotifier> self(this);
    setFlag(m_busy, true);
    const std::shared_ptr<tags::TagWriter> writer = m_writer;
    try {
        if (!writer)
            throw tags::DisposedException();
        co_await writer->removeCover();
        std::optional<tags::CoverData> current = co_await writer->getCover();
        if (!self)
            co_return;
        setCurrentCover(std::move(current));
    } catch (...) {
        if (!self)
            co_return;
        platform::printError(lcTagEditor(), QStringLiteral("TagEditorNotifier: remove cover"), std::current_exception());
    }
    setFlag(m_busy, false);
}

void TagEditorNotifier::removeCover()
{
    if (m_busy || m_loading)
        return;
    platform::runDetached(removeCoverTask(), QStringLiteral("TagEditorNotifier: remove cover"));
}

void TagEditorNotifier::revertCover()
{
    // Only a removed cover can be brought back; one replaced by another picture still fills
    // m_currentCover and ends the call here.
    if (m_busy || m_loading || m_currentCover || !m_oldCover)
        return;
    platform::runDetached(setCover(*m_oldCover), QStringLiteral("TagEditorNotifier: revert cover"));
}

QCoro::Task<> TagEditorNotifier::exportCoverTo(QString path)
{
    if (!m_currentCover)
        co_return;
    // QSaveFile writes to a temporary file and renames it on commit(), so a failed export leaves a
    // file already at that path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_currentCover->data) != m_currentCover->data.size()
        || !file.commit()) {
        qCWarning(lcTagEditor).noquote() << "TagEditorNotifier: cannot export the cover to" << path << ":"
                                         << file.errorString();
        emit errorOccurred(Localization::instance().TAG_EDITOR_ERROR_EXPORT_COVER);
    }
}

void TagEditorNotifier::exportCover()
{
    if (!m_currentCover || m_busy || m_loading)
        return;
    const QString name = coverbytes::exportName(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                m_currentCover->mimeType);
    platform::runDetached([](QPointer<TagEditorNotifier> self, QString name) -> QCoro::Task<> {
        const std::optional<QString> path = co_await Dialogs::instance().pickSaveFile(name);
        // exportCoverTo() reads the cover only now, so a picture changed while the dialog was open
        // is exported in its new form.
        if (self && path)
            co_await self->exportCoverTo(*path);
    }(this, name), QStringLiteral("TagEditorNotifier: export cover"));
}

// Puts a search result into the editor without saving it. The picture comes first: if its download
// fails, the rows stay untouched.
QCoro::Task<> TagEditorNotifier::fillTask(TrackSearchResult result)
{
    if (!m_opened || m_loading || m_busy)
        co_return;
    QPointer<TagEditorNotifier> self(this);
    setFlag(m_loading, true);
    setFlag(m_busy, true);
    bool filled = true;
    if (result.cover && !result.cover->isEmpty()) {
        try {
            if (!m_network)
                m_network = NetworkAccessManagerFactory::make(this);
            const api::Picture picture = co_await api::getPicture(m_network, QUrl(*result.cover));
            if (!self)
                co_return;
            tags::CoverData cover;
            cover.data = picture.data;
            cover.mimeType = picture.mimeType;
            co_await setCover(std::move(cover));
            if (!self)
                co_return;
            // setCover() has cleared the flag, while the fill still goes on.
            setFlag(m_busy, true);
        } catch (...) {
            if (!self)
                co_return;
            // Nothing is filled from a result whose picture did not come.
            filled = false;
            fail(QStringLiteral("fill: cover"), Localization::instance().TAG_EDITOR_ERROR_FILL);
        }
    }
    if (filled) {
        // A value in the result replaces the row's text; an empty one keeps what is there.
        for (const auto &[key, value] : result.properties())
            addProperty(key, value);
    }
    setFlag(m_busy, false);
    setFlag(m_loading, false);
    updateFlags();
}

// Parses before the coroutine starts, so a result that cannot be read is reported here and changes
// nothing.
void TagEditorNotifier::fill(const QVariantMap &result)
{
    try {
        TrackSearchResult parsed = TrackSearchResult::fromJson(QJsonObject::fromVariantMap(result));
        platform::runDetached(fillTask(std::move(parsed)), QStringLiteral("TagEditorNotifier: fill"));
    } catch (...) {
        fail(QStringLiteral("fill"), Localization::instance().TAG_EDITOR_ERROR_FILL);
    }
}
