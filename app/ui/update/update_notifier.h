#pragma once

#include "app/api/latest_release_get.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

class Configuration;
class QJSEngine;
class QNetworkAccessManager;
class QQmlEngine;

// The update check: asks the release service for its latest release,
// compares its tag with the built-in version and offers a newer one in the
// update dialog. The automatic check runs once per run (when the library's
// bar first shows), stays silent about a release the user declined before
// and is off while UPDATE_CHECK_AUTOMATIC is off; the explicit check (the
// bar's update button, the about screen) always shows what it found: the
// dialog for a newer release, a message when this version is the latest or
// when the service could not be asked. With no release service address the
// check is off. Nothing is downloaded or run: OK opens the downloads page.
// Published to QML as the singleton UpdateNotifier.
class UpdateNotifier : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // A release service is configured.
    Q_PROPERTY(bool enabled READ enabled NOTIFY optionsChanged FINAL)
    // The built-in version ("v0.3.22").
    Q_PROPERTY(QString version READ version NOTIFY optionsChanged FINAL)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY changed FINAL)
    Q_PROPERTY(bool hasLatestRelease READ hasLatestRelease NOTIFY changed FINAL)
    Q_PROPERTY(QString releaseTag READ releaseTag NOTIFY changed FINAL)
    Q_PROPERTY(QString releaseName READ releaseName NOTIFY changed FINAL)
    // The release notes as rich text made from their Markdown: raw HTML is
    // shown as text and pictures are left out.
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY changed FINAL)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged FINAL)
    // The setting UPDATE_CHECK_AUTOMATIC.
    Q_PROPERTY(bool automatic READ automatic NOTIFY automaticChanged FINAL)

public:
    struct Options
    {
        // The release service; empty: the check is off.
        QUrl releaseServiceUrl;
        // Opened when the user accepts an update.
        QUrl downloadsUrl;
        QString version;
        std::chrono::milliseconds timeout{15000};
        // The process's HTTP client (null: one made by the process's factory).
        QNetworkAccessManager *network = nullptr;
        // The settings store (null: Configuration::instance() once there is one).
        Configuration *configuration = nullptr;
        // Shows the update dialog and answers the user's choice: true to
        // update, false to decline, none when it closed without one. Unset:
        // offered() and the dialog's answer().
        std::function<QCoro::Task<std::optional<bool>>()> showUpdate;
        // Tells the user a text (up to date, the check failed). Unset:
        // Dialogs::showMessage.
        std::function<QCoro::Task<>(QString title, QString text)> showMessage;
    };

    // The options of this build: the generated addresses and version.
    static Options buildOptions();

    static UpdateNotifier &instance();
    static UpdateNotifier *create(QQmlEngine *, QJSEngine *);
    // No default constructor: QML (Qt 6.4) would build its own singleton.
    explicit UpdateNotifier(QObject *parent);
    ~UpdateNotifier() override;

    void setOptions(Options options);
    const Options &options() const { return m_options; }

    bool enabled() const;
    QString version() const { return m_options.version; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool hasLatestRelease() const { return m_latest.has_value(); }
    std::optional<api::GithubRelease> latestRelease() const { return m_latest; }
    QString releaseTag() const { return m_latest ? m_latest->tagName : QString(); }
    QString releaseName() const { return m_latest ? m_latest->name : QString(); }
    QString releaseNotes() const { return m_notes; }
    bool checking() const { return m_checking; }
    bool automatic() const;

    // Release notes in Markdown as rich text: raw HTML stays text, pictures
    // are dropped (nothing is fetched to show them), links keep their
    // address (only https ones open, through openLink).
    static QString notesToRichText(const QString &markdown);

    // The check. explicitCheck false: the automatic one.
    QCoro::Task<> check(bool explicitCheck = true);
    // The automatic check, at most once per run; nothing while the check is
    // off or UPDATE_CHECK_AUTOMATIC is off.
    Q_INVOKABLE void startAutomaticCheck();
    Q_INVOKABLE void requestCheck();
    // The dialog's answer: true for OK, false for Cancel.
    Q_INVOKABLE void answer(bool accepted);
    // Opens a link of the release notes; only https addresses open.
    Q_INVOKABLE bool openLink(const QString &address);
    // Stores UPDATE_CHECK_AUTOMATIC.
    Q_INVOKABLE void setAutomatic(bool value);
    QCoro::Task<> storeAutomatic(bool value);

signals:
    void optionsChanged();
    void changed();
    void checkingChanged();
    void automaticChanged();
    // The update dialog is to show the latest release; answer() closes it.
    void offered();
    // The dialog's answer (internal: the default showUpdate waits on it).
    void answered(bool accepted);
    // A failed check or store, for the log and tests.
    void failed(const QString &message);

private:
    Configuration *configuration() const;
    QCoro::Task<std::optional<bool>> showUpdate();
    QCoro::Task<> showMessage(QString title, QString text);
    void setChecking(bool value);

    Options m_options;
    std::optional<api::GithubRelease> m_latest;
    QString m_notes;
    bool m_updateAvailable = false;
    bool m_checking = false;
    bool m_automaticStarted = false;
    bool m_offering = false;
};
