/*
 * Runs the request for the latest release, the offer to the user and the storing of a refusal as
 * one coroutine, check(), which both the automatic and the explicit check go through. It fills the
 * release fields before anything is shown, so a dialog reads finished values from the getters. Two
 * flags guard the stages: m_checking spans the request alone, m_offering the open dialog. The
 * settings store is looked up anew at each use, and the dialog's answer comes back through the
 * answered() signal.
 */
#include "app/ui/update/update_notifier.h"

#include "app/core/configuration/configuration.h"
#include "app/core/network/network_access.h"
#include "app/localization/localization.h"
#include "app/project_info.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/link_opener.h"
#include "platform/async.h"

#include <QCoroSignal>
#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

Q_LOGGING_CATEGORY(lcUpdate, "sonarell.update")

namespace {

// Puts the version in place of the text's X placeholder, giving for example "You have the latest
// version, v0.3.22."
QString upToDateText(const QString &text, const QString &version)
{
    return StringExtensions::fillPlaceholders(text, {{QStringLiteral("X"), version}});
}

} // namespace

UpdateNotifier::Options UpdateNotifier::buildOptions()
{
    Options options;
    options.releaseServiceUrl = QUrl(QString::fromUtf8(project_info::kReleaseServiceUrl));
    options.downloadsUrl = QUrl(QString::fromUtf8(project_info::kDownloadsUrl));
    options.version = QString::fromUtf8(project_info::kVersion);
    return options;
}

UpdateNotifier &UpdateNotifier::instance()
{
    static UpdateNotifier *notifier = new UpdateNotifier(nullptr); // lives until the process ends
    return *notifier;
}

UpdateNotifier *UpdateNotifier::create(QQmlEngine *, QJSEngine *)
{
    UpdateNotifier *notifier = &instance();
    // The engine would otherwise treat the singleton as its own and could delete the static
    // instance that C++ callers still use.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

UpdateNotifier::UpdateNotifier(QObject *parent)
    : QObject(parent), m_options(buildOptions())
{
}

UpdateNotifier::~UpdateNotifier() = default;

// Both signals are needed: enabled and version come straight from the options, while automatic can
// change because another settings store came with them.
void UpdateNotifier::setOptions(Options options)
{
    m_options = std::move(options);
    emit optionsChanged();
    emit automaticChanged();
}

bool UpdateNotifier::enabled() const
{
    return m_options.releaseServiceUrl.isValid() && !m_options.releaseServiceUrl.isEmpty();
}

// Null until a store exists. Callers must test for it and should not keep the result, as a later
// call may find a store.
Configuration *UpdateNotifier::configuration() const
{
    if (m_options.configuration)
        return m_options.configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

bool UpdateNotifier::automatic() const
{
    const Configuration *store = configuration();
    return store ? store->updateCheckAutomatic() : true;
}

QString UpdateNotifier::notesToRichText(const QString &markdown)
{
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownNoHTML);
    // Pictures would be fetched to be shown: each gives way to its
    // description, as text.
    QList<std::pair<int, int>> pictures;
    // Runs parallel to pictures: entry i describes picture i. Both are collected first because
    // editing the document would disturb the walk over its fragments.
    QList<QString> descriptions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat()) {
                pictures.append({fragment.position(), fragment.length()});
                descriptions.append(fragment.charFormat().toImageFormat().property(QTextFormat::ImageAltText).toString());
            }
        }
    }
    // Back to front, so that positions still to be used stay right. With pictures of length 1 at 5
    // and 10, putting the 7 letters of "picture" in at 5 first would move the second one to 16.
    for (qsizetype i = pictures.size() - 1; i >= 0; --i) {
        QTextCursor cursor(&document);
        cursor.setPosition(pictures[i].first);
        cursor.setPosition(pictures[i].first + pictures[i].second, QTextCursor::KeepAnchor);
        // Inserting replaces the selected picture; the empty format keeps the text from taking
        // over the image format.
        cursor.insertText(descriptions[i], QTextCharFormat());
    }
    return document.toHtml();
}

void UpdateNotifier::setChecking(bool value)
{
    if (m_checking == value)
        return;
    m_checking = value;
    emit checkingChanged();
}

QCoro::Task<> UpdateNotifier::check(bool explicitCheck)
{
    if (!enabled())
        co_return;
    // The notifier may be destroyed while the coroutine waits, so members are touched after a wait
    // only once this pointer has been tested.
    const QPointer<UpdateNotifier> self(this);
    setChecking(true);
    QNetworkAccessManager *network = m_options.network;
    // Declared before the request object, so a client made here outlives it and stays alive across
    // the wait.
    std::unique_ptr<QNetworkAccessManager> owned;
    if (!network) {
        owned.reset(NetworkAccessManagerFactory::make());
        network = owned.get();
    }
    api::LatestReleaseGet get(network, {m_options.releaseServiceUrl, m_options.timeout});
    const std::optional<api::GithubRelease> release = co_await get.call();
    if (!self)
        co_return;
    // Cleared before any dialog opens, so the checking state doesn't last until the user has
    // answered.
    setChecking(false);
    Localization &texts = Localization::instance();
    // A failed check leaves the release fields of an earlier one as they were.
    if (!release) {
        emit failed(QStringLiteral("the latest release could not be read"));
        if (explicitCheck)
            co_await showMessage(texts.CHECK_FOR_UPDATES, texts.UPDATE_CHECK_FAILED);
        co_return;
    }
    m_latest = release;
    m_notes = notesToRichText(release->body);
    // Against v0.3.22, the tag v0.4.0 is newer; v0.3.2, 0.4.0 without the v and v0.4.0-beta are
    // not.
    m_updateAvailable = api::isNewerVersion(release->tagName, m_options.version);
    emit changed();

    if (!explicitCheck) {
        const Configuration *store = configuration();
        // Only the very tag that was declined is silenced: after v0.4.0 is refused, v0.5.0 is
        // offered again.
        if (!m_updateAvailable || (store && store->updateCheckVersion() == release->tagName))
            co_return;
    } else if (!m_updateAvailable) {
        // This version is the latest (or newer than it).
        const QString text = upToDateText(texts.UPDATE_CHECK_UP_TO_DATE_X, m_options.version);
        co_await showMessage(texts.CHECK_FOR_UPDATES, text);
        co_return;
    }
    if (m_offering)
        co_return; // the dialog is already open
    m_offering = true;
    const std::optional<bool> accepted = co_await showUpdate();
    if (!self)
        co_return;
    m_offering = false;
    // Closing without a choice stores nothing, so a later automatic check may offer the same
    // release again.
    if (!accepted)
        co_return;
    if (*accepted) {
        if (!m_options.downloadsUrl.isEmpty())
            LinkOpener::instance().openExternal(m_options.downloadsUrl);
        co_return;
    }
    Configuration *store = configuration();
    if (!store)
        co_return;
    try {
        ConfigurationChanges changes;
        changes.updateCheckVersion = release->tagName;
        co_await store->set(std::move(changes));
    } catch (const std::exception &error) {
        platform::printError(lcUpdate(), QStringLiteral("Update check: storing the declined release"), error);
        if (self)
            emit failed(QString::fromUtf8(error.what()));
    }
}

QCoro::Task<std::optional<bool>> UpdateNotifier::showUpdate()
{
    if (m_options.showUpdate)
        co_return co_await m_options.showUpdate();
    // With no listener no answer could arrive, and check() would wait forever with m_offering set.
    if (!isSignalConnected(QMetaMethod::fromSignal(&UpdateNotifier::offered))) {
        qCWarning(lcUpdate) << "Update check: no update dialog to show the release";
        co_return std::nullopt;
    }
    const QPointer<UpdateNotifier> self(this);
    emit offered();
    // The wait starts only after the handlers of offered() have returned, so answer() must be
    // called later than that.
    const bool accepted = co_await qCoro(this, &UpdateNotifier::answered);
    if (!self)
        co_return std::nullopt;
    co_return accepted;
}

QCoro::Task<> UpdateNotifier::showMessage(QString title, QString text)
{
    if (m_options.showMessage)
        co_await m_options.showMessage(title, text);
    else
        co_await Dialogs::instance().showMessage(title, text);
}

void UpdateNotifier::startAutomaticCheck()
{
    if (m_automaticStarted || !enabled() || !automatic())
        return;
    // Set only once a check really starts: a call made while the check is off doesn't use up the
    // one run, but a check that fails does.
    m_automaticStarted = true;
    platform::runDetached(check(false), QStringLiteral("Update check"));
}

void UpdateNotifier::requestCheck()
{
    // A request made while the dialog is open passes this test and ends at m_offering in check().
    if (m_checking)
        return;
    platform::runDetached(check(true), QStringLiteral("Update check"));
}

void UpdateNotifier::answer(bool accepted)
{
    emit answered(accepted);
}

bool UpdateNotifier::openLink(const QString &address)
{
    return LinkOpener::instance().openExternal(address);
}

QCoro::Task<> UpdateNotifier::storeAutomatic(bool value)
{
    Configuration *store = configuration();
    if (!store)
        co_return;
    const QPointer<UpdateNotifier> self(this);
    try {
        ConfigurationChanges changes;
        changes.updateCheckAutomatic = value;
        co_await store->set(std::move(changes));
    } catch (const std::exception &error) {
        platform::printError(lcUpdate(), QStringLiteral("Storing UPDATE_CHECK_AUTOMATIC"), error);
        if (self)
            emit failed(QString::fromUtf8(error.what()));
    }
    // Sent after a failed store too, so that bound controls read the value actually in effect
    // again.
    if (self)
        emit automaticChanged();
}

void UpdateNotifier::setAutomatic(bool value)
{
    platform::runDetached(storeAutomatic(value), QStringLiteral("Update check setting"));
}
