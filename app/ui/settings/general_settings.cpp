/*
 * Backs the language and miscellaneous settings by reading from the configuration and Localization
 * and writing changes back to them. The setters called from QML return at once: each builds a
 * coroutine and hands it to run(), which awaits it detached, emits changed() and reports a
 * std::exception by signal and dialog. Getters work without a configuration and then return fixed
 * defaults. Choosing a language stores it, loads it and then closes the page, in that order.
 */
#include "app/ui/settings/general_settings.h"

#include "app/api/discord_ipc_client.h"
#include "app/core/configuration/configuration.h"
#include "app/localization/localization.h"
#include "app/ui/router/router.h"
#include "app/utils/dialogs/dialogs.h"
#include "platform/async.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QPointer>

Q_LOGGING_CATEGORY(lcGeneralSettings, "sonarell.settings.general")

GeneralSettings &GeneralSettings::instance()
{
    static GeneralSettings *settings = new GeneralSettings(nullptr); // lives until the process ends
    return *settings;
}

GeneralSettings *GeneralSettings::create(QQmlEngine *, QJSEngine *)
{
    GeneralSettings *settings = &instance();
    // C++ shares this object through instance(), so its lifetime must not depend on the QML
    // engine.
    QJSEngine::setObjectOwnership(settings, QJSEngine::CppOwnership);
    return settings;
}

GeneralSettings::GeneralSettings(QObject *parent)
    : QObject(parent)
{
    // The language name and country are read from Localization, so its change signal is forwarded
    // to refresh the properties bound to them.
    connect(&Localization::instance(), &Localization::changed, this, &GeneralSettings::changed);
}

// The pointer is kept without taking ownership, so the store must outlive its use here. The signal
// makes bindings read their values again from the new store.
void GeneralSettings::setConfiguration(Configuration *configuration)
{
    m_configuration = configuration;
    emit changed();
}

void GeneralSettings::setClose(std::function<void()> close)
{
    m_close = std::move(close);
}

// Null when nothing was injected and no process-wide configuration exists yet; hasInstance() is
// asked first so that a mere read does not call instance() too early.
Configuration *GeneralSettings::configuration() const
{
    if (m_configuration)
        return m_configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

QString GeneralSettings::languageName() const
{
    return Localization::instance().current().name;
}

QString GeneralSettings::languageCountry() const
{
    return Localization::instance().current().country;
}

bool GeneralSettings::lrcFromDirectory() const
{
    const Configuration *store = configuration();
    // Without a store this switch reads as off, while the Discord and notification switches below
    // read as on.
    return store ? store->lrcFromDirectory() : false;
}

bool GeneralSettings::discordAvailable()
{
    return !api::DiscordIpcClient::buildApplicationId().isEmpty();
}

bool GeneralSettings::discordRpc() const
{
    const Configuration *store = configuration();
    return store ? store->discordRpc() : true;
}

bool GeneralSettings::notificationLyrics() const
{
    const Configuration *store = configuration();
    return store ? store->notificationLyrics() : true;
}

// Takes over a task and finishes it detached, so its exceptions become a printed, signalled and
// shown message. The context names the operation in the log and starts the dialog text, as in
// "Discord: " followed by the error.
void GeneralSettings::run(QCoro::Task<> task, const QString &context)
{
    const QPointer<GeneralSettings> self(this);
    platform::runDetached(
        [](QCoro::Task<> task, QPointer<GeneralSettings> self, QString context) -> QCoro::Task<> {
            // The failure is kept as text because the dialog has to be awaited outside the catch
            // block.
            QString failure;
            try {
                co_await std::move(task);
            } catch (const std::exception &error) {
                platform::printError(lcGeneralSettings(), context, error);
                failure = QString::fromUtf8(error.what());
            }
            if (!self)
                co_return;
            // Emitted after a failure too, so that a switch bound to the property reads the stored
            // value again.
            emit self->changed();
            if (!failure.isEmpty()) {
                emit self->failed(failure);
                const QString text = context + QLatin1String(": ") + failure;
                co_await Dialogs::instance().showMessage(Localization::instance().ERROR, text);
            }
        }(std::move(task), self, context),
        context);
}

QCoro::Task<bool> GeneralSettings::chooseLanguageTask()
{
    Localization &localization = Localization::instance();
    const QList<LocalizationData> languages = co_await localization.values();
    QStringList captions;
    for (const LocalizationData &language : languages)
        captions << language.name;
    // indexOf() gives -1 when the current language is not in the list; the dialog then gets no
    // preselected entry.
    const qsizetype current = languages.indexOf(localization.current());
    const QPointer<GeneralSettings> self(this);
    const std::optional<int> chosen = co_await Dialogs::instance().showSelection(
        localization.SETTINGS_SECTION_LANGUAGE_TITLE, captions,
        current >= 0 ? std::optional<int>(int(current)) : std::nullopt);
    // The list and the dialog are both awaited, so the object may be gone by now. An empty or
    // out-of-range choice changes nothing.
    if (!self || !chosen || *chosen < 0 || *chosen >= languages.size())
        co_return false;
    const LocalizationData language = languages[*chosen];
    if (Configuration *store = configuration()) {
        ConfigurationChanges changes;
        changes.localization = language;
        // Stored before it is loaded: if the write throws, the exception leaves here and the
        // loaded language stays as it was. Without a store the language is loaded but not saved.
        co_await store->set(std::move(changes));
    }
    co_await localization.set(language);
    // Still true, because the language is already loaded; only the signal and the closing of the
    // page need the object.
    if (!self)
        co_return true;
    emit changed();
    if (m_close)
        m_close();
    else
        Router::instance().pop();
    co_return true;
}

void GeneralSettings::chooseLanguage()
{
    run([](GeneralSettings *self) -> QCoro::Task<> { co_await self->chooseLanguageTask(); }(this),
        QStringLiteral("Language"));
}

// Sets exactly one field of the change set, chosen by key. An unknown key throws, and since this
// is a coroutine the exception reaches whoever awaits the task, not the caller that created it.
// Without a store it ends quietly before the key is looked at.
QCoro::Task<> GeneralSettings::store(QString key, bool value)
{
    Configuration *settings = configuration();
    if (!settings)
        co_return;
    ConfigurationChanges changes;
    if (key == u"LRC_FROM_DIRECTORY")
        changes.lrcFromDirectory = value;
    else if (key == u"DISCORD_RPC")
        changes.discordRpc = value;
    else if (key == u"NOTIFICATION_LYRICS")
        changes.notificationLyrics = value;
    else
        throw std::invalid_argument("not a miscellaneous switch: " + key.toStdString());
    co_await settings->set(std::move(changes));
}

void GeneralSettings::setLrcFromDirectory(bool value)
{
    // The task is only created here; run() awaits it and reports its outcome, so the setter itself
    // returns nothing to QML.
    run(store(QStringLiteral("LRC_FROM_DIRECTORY"), value), QStringLiteral("LRC files"));
}

void GeneralSettings::setDiscordRpc(bool value)
{
    run(store(QStringLiteral("DISCORD_RPC"), value), QStringLiteral("Discord"));
}

void GeneralSettings::setNotificationLyrics(bool value)
{
    run(store(QStringLiteral("NOTIFICATION_LYRICS"), value), QStringLiteral("Notification lyrics"));
}
