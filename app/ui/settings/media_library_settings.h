#pragma once

#include "app/ui/settings/library_folders.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcoroqmltask.h>

#include <optional>

class Configuration;
struct ConfigurationChanges;
class QJSEngine;
class QQmlEngine;

class ApplicationMediaLibrary;

// The operations of the settings' media-library section, shared by its
// desktop and mobile layouts: the music folders, scanning, album grouping,
// the minimum file size, the visible tabs and three switches. Every action
// that changes the library is refused while a scan runs, and asked again
// after the dialog it opened (a scan may have started meanwhile). Settings
// are stored first and then applied, and every failure is shown.
//
// Published to QML as the singleton `MediaLibrarySettings` of module
// Sonarell.Settings.
class MediaLibrarySettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The library's folders, in their order.
    Q_PROPERTY(QStringList folders READ folders NOTIFY changed FINAL)
    Q_PROPERTY(bool refreshUponStart READ refreshUponStart NOTIFY changed FINAL)
    Q_PROPERTY(bool coverFallback READ coverFallback NOTIFY changed FINAL)
    Q_PROPERTY(bool artistImages READ artistImages NOTIFY changed FINAL)
    // The library's minimum file size, captioned.
    Q_PROPERTY(QString minimumFileSizeLabel READ minimumFileSizeLabel NOTIFY changed FINAL)

public:
    // The minimum file size presets in bytes, in their order.
    static const QList<qint64> kFileSizePresets;

    // Over the given store and library; without them (QML's singleton) the
    // application's.
    explicit MediaLibrarySettings(QObject *parent = nullptr, Configuration *configuration = nullptr,
                                  ApplicationMediaLibrary *library = nullptr);
    static MediaLibrarySettings &instance();
    static MediaLibrarySettings *create(QQmlEngine *, QJSEngine *);

    QStringList folders() const;
    bool refreshUponStart() const;
    bool coverFallback() const;
    bool artistImages() const;
    QString minimumFileSizeLabel() const;

    // The caption of a minimum file size: the preset captions, else the size
    // in MiB with one decimal and " MB".
    Q_INVOKABLE static QString fileSizeLabel(qint64 bytes);
    // The scan's progress: done ÷ total (0 counting as 1), at most 1; none
    // (undefined) while no count of files done exists.
    Q_INVOKABLE static QVariant progressValue(const QVariant &done, qint64 total);

    QCoro::Task<> addFolder();
    QCoro::Task<> removeFolder(QString folder);
    QCoro::Task<> refresh();
    QCoro::Task<> reindex();
    // The grouping the dialog starts from (AlbumGroupingParameter indices):
    // the library's, or all three when it has none.
    Q_INVOKABLE QList<int> albumParameters() const;
    // Stores the chosen grouping (all three when empty), then applies it.
    QCoro::Task<> applyAlbumParameters(QList<int> parameters);
    QCoro::Task<> editMinimumFileSize();
    // The visible-tabs dialog's rows: every tab once, the visible ones first
    // in their stored order (all when none is stored), then the others in
    // tab order; each {tab, label, selected}.
    Q_INVOKABLE QVariantList visibleTabRows() const;
    // The row order after dragging the row at from to the final index to.
    Q_INVOKABLE static QVariantList moveRow(const QVariantList &rows, int from, int to);
    // Stores the selected tabs of the rows, in the rows' order, then shows
    // them in the library frame.
    QCoro::Task<> applyVisibleTabs(QVariantList rows);
    QCoro::Task<> setRefreshUponStart(bool value);
    QCoro::Task<> setCoverFallback(bool value);
    QCoro::Task<> setArtistImages(bool value);

    // QML's forms: complete when the operation and its dialogs are done.
    Q_INVOKABLE QCoro::QmlTask add();
    Q_INVOKABLE QCoro::QmlTask remove(const QString &folder);
    Q_INVOKABLE QCoro::QmlTask rescan();
    Q_INVOKABLE QCoro::QmlTask rebuild();
    Q_INVOKABLE QCoro::QmlTask storeAlbumParameters(const QList<int> &parameters);
    Q_INVOKABLE QCoro::QmlTask chooseMinimumFileSize();
    Q_INVOKABLE QCoro::QmlTask storeVisibleTabs(const QVariantList &rows);
    Q_INVOKABLE QCoro::QmlTask storeSwitch(const QString &name, bool value);

    // Whether the library refuses changes now; when it does, shows the
    // warning and answers true.
    QCoro::Task<bool> refuseWhileScanning();

signals:
    void changed();

private:
    Configuration &configuration() const;
    ApplicationMediaLibrary *library() const;
    QCoro::Task<> showOutcome(LibraryFolders::Outcome outcome, QString folder);
    QCoro::Task<> showFailure(QString text);
    // Stores the changes; a failure is printed and shown, and answers false.
    QCoro::Task<bool> store(QString what, ConfigurationChanges changes);

    Configuration *m_configuration = nullptr;
    ApplicationMediaLibrary *m_library = nullptr;
};
