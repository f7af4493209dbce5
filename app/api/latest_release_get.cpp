/*
 * Asks a release service for its newest release and decides whether a release tag outranks the
 * built-in version. A request runs from url() through the transfer and the JSON check to
 * fromJson(); a failure on the way is printed and ends as an empty result. The comparison needs no
 * network: parseVersion() turns both tags into digit texts, which isNewerVersion() compares number
 * by number from the left.
 */
#include "app/api/latest_release_get.h"

#include "platform/async.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace api {

std::optional<GithubRelease> GithubRelease::fromJson(const QJsonObject &object)
{
    // A missing member reads as an undefined value, so isString() refuses it just like a null or a
    // number; an empty text passes.
    const QJsonValue tag = object.value(QStringLiteral("tag_name"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue body = object.value(QStringLiteral("body"));
    if (!tag.isString() || !name.isString() || !body.isString())
        return std::nullopt;
    return GithubRelease{tag.toString(), name.toString(), body.toString()};
}

QJsonObject GithubRelease::toJson() const
{
    return QJsonObject{{QStringLiteral("tag_name"), tagName},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("body"), body}};
}

std::optional<QStringList> parseVersion(const QString &tag)
{
    // The size is tested first because front() must not be called on an empty text; a lone "v" is
    // refused here too.
    if (tag.size() < 2 || tag.front() != QLatin1Char('v'))
        return std::nullopt;
    QStringList numbers;
    // split() keeps empty parts, so "v1..2" and "v1." reach the check below and are refused.
    for (const QString &part : tag.mid(1).split(QLatin1Char('.'))) {
        if (part.isEmpty())
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        // Stops before the last digit, so "000" becomes "0" and never an empty text, and "010"
        // becomes "10".
        qsizetype first = 0;
        while (first < part.size() - 1 && part[first] == QLatin1Char('0'))
            ++first;
        numbers << part.mid(first);
    }
    return numbers;
}

namespace {

// Compares two numbers written as digits without leading zeros, of any
// length.
int compareNumbers(const QString &a, const QString &b)
{
    // Without leading zeros the longer number is the larger: "10" beats "9", which a plain text
    // comparison would get wrong. At equal length text order is numeric order.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

bool isNewerVersion(const QString &tag, const QString &builtIn)
{
    const std::optional<QStringList> remote = parseVersion(tag);
    const std::optional<QStringList> own = parseVersion(builtIn);
    if (!remote || !own) {
        qCWarning(lcApi).noquote() << "Update check: cannot compare the release tag" << tag << "with" << builtIn
                                   << "- taken as not newer";
        return false;
    }
    // Runs to the longer list: "v1.2" against "v1.2.0" takes three rounds, the last comparing the
    // default "0" with "0", and ends as not newer.
    const qsizetype count = std::max(remote->size(), own->size());
    for (qsizetype i = 0; i < count; ++i) {
        const int order = compareNumbers(remote->value(i, QStringLiteral("0")), own->value(i, QStringLiteral("0")));
        if (order != 0)
            return order > 0;
    }
    return false;
}

LatestReleaseGet::LatestReleaseGet(QNetworkAccessManager *network, Options options)
    : m_network(network), m_options(std::move(options))
{
}

QUrl LatestReleaseGet::url() const
{
    if (!isEnabled())
        return {};
    QUrl url = m_options.baseUrl;
    // The constant path starts with a slash, so those at the end of the base go first; otherwise
    // "/api/" would give a double slash.
    QString base = url.path();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    url.setPath(base + path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

QCoro::Task<std::optional<GithubRelease>> LatestReleaseGet::call()
{
    // Being switched off is no failure, so it returns before the try block and prints nothing.
    if (!isEnabled())
        co_return std::nullopt;
    try {
        // The QPointer turns null once the network manager is destroyed.
        if (!m_network)
            throw HttpError(QStringLiteral("Update check: no network access"));
        QNetworkReply *reply = m_network->get(makeRequest(url(), m_options.timeout));
        const QByteArray body = co_await receiveSuccess(reply, Redactor(), kMaximumReplySize, m_options.timeout);
        QJsonParseError parseError{};
        const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            throw HttpError(QStringLiteral("Update check: the answer is not a JSON object"));
        std::optional<GithubRelease> release = GithubRelease::fromJson(document.object());
        if (!release)
            throw HttpError(QStringLiteral("Update check: the answer lacks tag_name, name or body"));
        co_return release;
    } catch (const std::exception &error) {
        printRequestFailure(QStringLiteral("Update check"), error);
    }
    co_return std::nullopt;
}

} // namespace api
