#pragma once

#include "app/models/track_search_result.h"
#include "tags/cover_data.h"
#include "tags/tag_writer.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QTimer;

// The editable properties of the tag editor: one row per key, its text.
class TagPropertiesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the TagEditorNotifier")
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role { KeyRole = Qt::UserRole + 1, TextRole };
    struct Row
    {
        QString key;
        QString text;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    int indexOf(const QString &key) const;
    void reset(QList<Row> rows);
    // Sets the key's text, adding the key at the end when it is missing.
    void setText(const QString &key, const QString &text);
    void remove(const QString &key);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};

// The state behind the tag editor of one audio file: opens it with a tag
// writer, turns its properties into editable texts (several values joined
// with "; "), tracks whether texts or cover differ from the file, changes the
// embedded cover, and saves. A save writes the file safely (see
// tags::TagWriter::save), then re-reads the library's track of the file,
// its cover and the playlists' references to it.
class TagEditorNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The path of the file being edited; setting it the first time opens it.
    Q_PROPERTY(QString resource READ resource WRITE setResource NOTIFY resourceChanged FINAL)
    // A save started during this visit: leaving returns to the library level.
    Q_PROPERTY(bool saved READ saved NOTIFY stateChanged FINAL)
    // The file is being opened or saved: only a progress indicator shows.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged FINAL)
    // A cover operation or a fill runs: the cover ignores input, no save.
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged FINAL)
    // A save runs (the file, then the library): nothing may leave meanwhile.
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged FINAL)
    // A save has run for a while (a big file): say that it goes on.
    Q_PROPERTY(bool savingSlowly READ savingSlowly NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool propertiesChanged READ propertiesChanged NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool coverChanged READ coverChanged NOTIFY stateChanged FINAL)
    Q_PROPERTY(TagPropertiesModel *properties READ properties CONSTANT FINAL)
    // The current cover as a local file address; empty without one.
    Q_PROPERTY(QUrl coverSource READ coverSource NOTIFY coverChangedSignal FINAL)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY coverChangedSignal FINAL)
    // The cover of the file was removed in this visit and can be put back.
    Q_PROPERTY(bool canRevertCover READ canRevertCover NOTIFY coverChangedSignal FINAL)
    // Why no save of the file can go through whatever the edits (it holds
    // tags the editor cannot show or keep, or its audio has no recorded
    // end), for the user; empty when its tags can be edited. Known once the
    // file is open; lockedDetail is the reason as the tag helper gives it.
    Q_PROPERTY(QString lockedReason READ lockedReason NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString lockedDetail READ lockedDetail NOTIFY stateChanged FINAL)
    // Whether a save of a new cover would be refused: with the tags (every
    // save), or alone (coverLockedReason says why; the tags can be edited).
    // A file whose tags alone are locked keeps its cover editable.
    Q_PROPERTY(bool coverLocked READ coverLocked NOTIFY stateChanged FINAL)
    Q_PROPERTY(QString coverLockedReason READ coverLockedReason NOTIFY stateChanged FINAL)

public:
    // Reads the library's track of a saved file again; fails when the
    // library could not be brought up to date.
    using LibraryUpdate = std::function<QCoro::Task<>(QString resource)>;

    // Keys whose text may hold several values separated by ";".
    static const QStringList multiValueKeys;
    // Delay before savingSlowly is set.
    static constexpr std::chrono::milliseconds slowSaveDelay{2000};

    explicit TagEditorNotifier(QObject *parent = nullptr);
    ~TagEditorNotifier() override;

    QString resource() const { return m_resource; }
    void setResource(const QString &resource);
    bool saved() const { return m_saved; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool saving() const { return m_saving; }
    bool savingSlowly() const { return m_savingSlowly; }
    bool propertiesChanged() const { return m_propertiesChanged; }
    bool coverChanged() const { return m_coverChanged; }
    TagPropertiesModel *properties() const { return m_model; }
    QUrl coverSource() const { return m_coverFile.isEmpty() ? QUrl() : QUrl::fromLocalFile(m_coverFile); }
    bool hasCover() const { return m_currentCover.has_value(); }
    bool canRevertCover() const { return !m_currentCover && m_oldCover; }
    QString lockedReason() const { return m_lockedReason; }
    QString lockedDetail() const { return m_lockedDetail; }
    bool coverLocked() const { return m_coverLocked; }
    QString coverLockedReason() const { return m_coverLockedReason; }
    const std::optional<tags::CoverData> &currentCover() const { return m_currentCover; }

    // Key to trimmed text, keys with blank texts left out, in row order.
    QList<std::pair<QString, QString>> propertiesMap() const;
    // The text shown for a property's values.
    static QString joinValues(const QStringList &values);
    // The values a text stands for: split at ";" for the keys that take
    // several values (and keys that held several), else the text itself.
    QStringList splitValues(const QString &key, const QString &text) const;

    // Only tests replace how the library is updated.
    void setLibraryUpdate(LibraryUpdate update);
    // The library update of the application's media library.
    static QCoro::Task<> updateApplicationLibrary(QString resource);

    Q_INVOKABLE bool hasProperty(const QString &key) const;
    Q_INVOKABLE void addProperty(const QString &key, const QString &value = {});
    Q_INVOKABLE void removeProperty(const QString &key);
    Q_INVOKABLE void setText(const QString &key, const QString &text);

    // Asks for a JPEG or PNG file and sets it.
    Q_INVOKABLE void pickCover();
    Q_INVOKABLE void removeCover();
    Q_INVOKABLE void revertCover();
    // Asks where to, then writes the cover's bytes there.
    Q_INVOKABLE void exportCover();
    Q_INVOKABLE void save();
    // Fills the properties (and the cover) from a search result's JSON map.
    Q_INVOKABLE void fill(const QVariantMap &result);

    // The operations, awaitable.
    QCoro::Task<> setCoverFile(QString path);
    QCoro::Task<> setCover(tags::CoverData cover);
    QCoro::Task<> removeCoverTask();
    QCoro::Task<> exportCoverTo(QString path);
    QCoro::Task<> saveTask();
    // The properties the result holds replace or join the texts; its cover,
    // fetched under the picture rules, replaces the cover. The changed flags
    // follow what really differs; a failure is reported.
    QCoro::Task<> fillTask(TrackSearchResult result);
    // Completes when the file is open (or could not be).
    QCoro::Task<> opened();

signals:
    void resourceChanged();
    void stateChanged();
    void coverChangedSignal();
    // The file was opened, or could not be (once).
    void openEnded();
    // A message for the user (the screen shows it in a dialog).
    void errorOccurred(const QString &text);

private:
    QCoro::Task<> initialize();
    // Opens a new writer and reads the file. With keepEdits the texts and the
    // cover on screen stay (after a failed save); else they are the file's.
    QCoro::Task<> openWriter(bool keepEdits);
    void setFlag(bool &flag, bool value);
    void updateFlags();
    void setCurrentCover(std::optional<tags::CoverData> cover);
    void fail(const QString &context, const QString &text);

    QString m_resource;
    bool m_saved = false;
    bool m_loading = false;
    bool m_busy = false;
    bool m_saving = false;
    bool m_savingSlowly = false;
    bool m_propertiesChanged = false;
    bool m_coverChanged = false;
    bool m_opened = false;
    // The writer could not be opened again after a save.
    bool m_writerStale = false;
    TagPropertiesModel *m_model;
    std::shared_ptr<tags::TagWriter> m_writer;
    tags::PropertyMap m_oldValues;
    QList<std::pair<QString, QString>> m_oldTexts;
    std::optional<tags::CoverData> m_oldCover;
    std::optional<tags::CoverData> m_currentCover;
    QString m_coverFile;
    QString m_lockedReason;
    QString m_lockedDetail;
    bool m_coverLocked = false;
    QString m_coverLockedReason;
    LibraryUpdate m_libraryUpdate;
    QTimer *m_slowSave;
    QNetworkAccessManager *m_network = nullptr;
};
