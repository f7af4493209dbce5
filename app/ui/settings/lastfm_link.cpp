/*
 * Links and unlinks a Last.fm account by driving the client's token and session requests and
 * saving the resulting session in the configuration. link() gets a token, opens the approval page
 * and then polls on a single timer until a session, an error, the time-out or a cancel ends the
 * loop. The client and the store must agree, so both link() and unlink() remember the client's
 * former session and put it back when an operation fails. The attempt number ties a running link
 * to its caller: cancel() changes it, and link() compares it after its waits and requests.
 */
#include "app/ui/settings/lastfm_link.h"

#include "app/api/lastfm_client.h"
#include "app/core/configuration/configuration.h"
#include "app/core/media_player/lastfm_integration.h"
#include "app/core/media_player/media_player.h"
#include "app/localization/localization.h"
#include "app/utils/dialogs/dialogs.h"
#include "app/utils/window/link_opener.h"
#include "platform/async.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJSEngine>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLastfmLink, "sonarell.lastfm.link")

namespace {

// Last.fm's answer while the user has not approved the token yet.
constexpr int kTokenNotAuthorized = 14;

// The text with its quoted placeholder X replaced.
QString withX(const QString &text, const QString &value)
{
    return StringExtensions::fillPlaceholders(text, {{QStringLiteral("X"), value}});
}

} // namespace

LastfmLink &LastfmLink::instance()
{
    static LastfmLink *link = new LastfmLink(nullptr); // lives until the process ends
    return *link;
}

LastfmLink *LastfmLink::create(QQmlEngine *, QJSEngine *)
{
    LastfmLink *link = &instance();
    QJSEngine::setObjectOwnership(link, QJSEngine::CppOwnership);
    return link;
}

LastfmLink::LastfmLink(QObject *parent)
    : QObject(parent)
{
    // Each start() yields one timeout, which is what a single turn of the polling loop awaits.
    m_wait.setSingleShot(true);
    // Looked up on each call instead of once, so the client is found even if the integration
    // appears after this object was built; null when there is none.
    m_dependencies.client = []() -> api::LastFmClient * {
        LastFmIntegration *integration = LastFmIntegration::of(MediaPlayer::instance());
        return integration ? &integration->client() : nullptr;
    };
}

LastfmLink::~LastfmLink() = default;

void LastfmLink::setDependencies(Dependencies dependencies)
{
    // Replacing the client or the store can change both the linked state and the name, so bindings
    // are told to read them again.
    m_dependencies = std::move(dependencies);
    emit changed();
}

api::LastFmClient *LastfmLink::client() const
{
    return m_dependencies.client ? m_dependencies.client() : nullptr;
}

Configuration *LastfmLink::configuration() const
{
    if (m_dependencies.configuration)
        return m_dependencies.configuration;
    return Configuration::hasInstance() ? &Configuration::instance() : nullptr;
}

// The client's session decides whenever there is a client, even if the store says otherwise; the
// stored key counts only without one.
bool LastfmLink::linked() const
{
    if (const api::LastFmClient *lastFm = client())
        return lastFm->hasSession();
    const Configuration *store = configuration();
    return store && !store->lastfmSession().key.isEmpty();
}

QString LastfmLink::userName() const
{
    QString name;
    if (const api::LastFmClient *lastFm = client()) {
        if (lastFm->session())
            name = lastFm->session()->name;
    } else if (const Configuration *store = configuration()) {
        name = store->lastfmSession().name;
    }
    return name.isEmpty() ? QStringLiteral("~") : name;
}

// Signals only a real change, so repeated calls with the same value are harmless to bindings.
void LastfmLink::setLinking(bool value)
{
    if (m_linking == value)
        return;
    m_linking = value;
    emit linkingChanged();
}

// Logs and signals before waiting for the dialog, so listeners learn of the failure without the
// user having to close the message.
QCoro::Task<> LastfmLink::fail(QString text)
{
    qCWarning(lcLastfmLink).noquote() << "Last.fm: linking failed:" << text;
    emit failed(text);
    co_await Dialogs::instance().showMessage(Localization::instance().LASTFM, text);
}

QCoro::Task<bool> LastfmLink::link()
{
    // One link at a time: a second call while one is waiting returns false without a message.
    if (m_linking)
        co_return false;
    Localization &texts = Localization::instance();
    api::LastFmClient *lastFm = client();
    if (!lastFm || !lastFm->isConfigured()) {
        co_await fail(texts.LASTFM_NOT_CONFIGURED);
        co_return false;
    }
    const QPointer<LastfmLink> self(this);
    // If this link gets number 5, a cancel moves the counter to 6 and current() turns false for
    // good; the next link takes 7. The guard in current() also covers the object's destruction.
    const quint64 attempt = ++m_attempt;
    const auto current = [self, attempt] { return self && self->m_attempt == attempt; };
    const std::optional<LastfmSession> previous = lastFm->session();
    // Brings the client back to what it held before linking, either the earlier session or none.
    const auto restore = [lastFm, previous] {
        if (previous)
            lastFm->setSession(*previous);
        else
            lastFm->clearSession();
    };
    // Set before the first request is awaited, so the check at the top already stops a second
    // link.
    setLinking(true);

    QString failure;
    std::optional<LastfmSession> session;
    try {
        const QString token = co_await lastFm->getToken();
        // No session has been requested yet, so a cancel here has nothing to restore.
        if (!current())
            co_return false;
        if (!LinkOpener::instance().openExternal(lastFm->authorizationUrl(token)))
            throw std::runtime_error(texts.LASTFM_PAGE_NOT_OPENED.toStdString());
        QElapsedTimer clock;
        clock.start();
        while (!session) {
            // Waits before asking, as the user first has to approve the token. With the defaults
            // of 3000 ms and 300000 ms, and answers that take no time, requests go out at 3 s, 6 s
            // and so on up to 297 s; the turn at 300 s meets the time-out first.
            m_wait.start(m_dependencies.pollInterval);
            co_await qCoro(&m_wait, &QTimer::timeout);
            if (!current())
                co_return false;
            if (clock.elapsed() >= m_dependencies.timeout.count()) {
                failure = texts.LASTFM_LINK_TIMED_OUT;
                break;
            }
            try {
                session = co_await lastFm->getSession(token);
            } catch (const api::LastFmError &error) {
                // Not approved yet just means another turn, with the session still empty. Any
                // other Last.fm error is thrown on and ends the polling.
                if (error.code() != kTokenNotAuthorized)
                    throw;
            } catch (const api::HttpError &error) {
                // No answer this time: asked again at the next turn.
                platform::printWarning(lcLastfmLink(), QStringLiteral("Last.fm: auth.getSession"), error);
            }
            if (!current()) {
                // Cancelled while the request ran: whatever came is dropped.
                restore();
                co_return false;
            }
        }
        if (session) {
            Configuration *store = configuration();
            // A session that cannot be saved counts as a failed link, so the client is reset below
            // instead of keeping it.
            if (!store)
                throw std::runtime_error("no settings store");
            ConfigurationChanges changes;
            changes.lastfmSession = *session;
            co_await store->set(std::move(changes));
        }
    } catch (const std::exception &error) {
        failure = withX(texts.LASTFM_LINK_FAILED_X, QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return false;
    // Resetting the session as well makes the final result false, so a failed or cancelled link
    // does not report success.
    if (!failure.isEmpty() || !current()) {
        restore();
        session.reset();
    }
    // A cancelled link leaves the flag alone: cancel() has already cleared it, and a newer link
    // may have set it again.
    if (current())
        setLinking(false);
    emit changed();
    if (!failure.isEmpty())
        co_await fail(failure);
    co_return session.has_value();
}

// Forgets the session in the client first and then stores an empty one. With ask set to false the
// confirmation is skipped.
QCoro::Task<bool> LastfmLink::unlink(bool ask)
{
    Localization &texts = Localization::instance();
    const QPointer<LastfmLink> self(this);
    if (ask) {
        const QString text = withX(texts.LINKED_AS_X, userName());
        const bool confirmed =
            co_await Dialogs::instance().showConfirmation(texts.CONNECTED, text, texts.DISCONNECT, texts.CANCEL);
        if (!confirmed || !self)
            co_return false;
    }
    api::LastFmClient *lastFm = client();
    std::optional<LastfmSession> previous;
    if (lastFm) {
        // Copied before the client is cleared, because it is needed again if the store cannot be
        // written.
        previous = lastFm->session();
        lastFm->clearSession();
    }
    QString failure;
    try {
        Configuration *store = configuration();
        if (!store)
            throw std::runtime_error("no settings store");
        ConfigurationChanges changes;
        // An empty session overwrites the stored one; linked() takes its empty key as not linked.
        changes.lastfmSession = LastfmSession{};
        co_await store->set(std::move(changes));
    } catch (const std::exception &error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return false;
    // The store still holds the old session after a failed write, so the client gets it back and
    // the account stays linked.
    if (!failure.isEmpty() && lastFm && previous)
        lastFm->setSession(*previous);
    emit changed();
    if (!failure.isEmpty()) {
        co_await fail(failure);
        co_return false;
    }
    co_return true;
}

// While a link is waiting and no session exists yet, this calls link() again, which returns at
// once; stopping the wait is left to cancel().
void LastfmLink::toggle()
{
    if (linked())
        requestUnlink();
    else
        requestLink();
}

void LastfmLink::requestLink()
{
    platform::runDetached([](LastfmLink *self) -> QCoro::Task<> { co_await self->link(); }(this),
                          QStringLiteral("Last.fm link"));
}

void LastfmLink::requestUnlink()
{
    // Uses the default argument of unlink(), so the user is always asked first on this path.
    platform::runDetached([](LastfmLink *self) -> QCoro::Task<> { co_await self->unlink(); }(this),
                          QStringLiteral("Last.fm unlink"));
}

void LastfmLink::cancel()
{
    if (!m_linking)
        return;
    // The number has to change before the timer is woken, or the resumed link would still take
    // itself for the current one. If the timer is not running, a request is under way, and link()
    // notices the cancel once that returns.
    ++m_attempt;
    setLinking(false);
    // The waiting link wakes up at once and finds itself cancelled.
    if (m_wait.isActive())
        m_wait.start(0);
}
