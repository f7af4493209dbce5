#pragma once

#include "app/api/http.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace api {

// One published release of the application: its tag ("v1.2.3"), its name
// and its notes in Markdown.
struct GithubRelease
{
    QString tagName;
    QString name;
    QString body;

    // Needs "tag_name", "name" and "body", each a text; none otherwise.
    static std::optional<GithubRelease> fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    bool operator==(const GithubRelease &) const = default;
};

// Whether the release tag names a newer version than the built-in one. A tag
// is "v" followed by numbers separated by dots ("v0.4", "v1.0.0"); a missing
// number counts as 0. Anything else ("0.4.0", "v0.4.0-beta", "vX") cannot be
// compared and counts as not newer; so does a built-in version that cannot
// be read.
bool isNewerVersion(const QString &tag, const QString &builtIn);
// The numbers of a tag as digit texts without leading zeros; none when the
// tag is not of the form above.
std::optional<QStringList> parseVersion(const QString &tag);

// Asks the release service for the latest release: a GET of
// "/repos/sonarell/sonarell/releases/latest" under its address, with no
// extra header or query. Nothing is downloaded beyond that answer.
class LatestReleaseGet
{
public:
    static inline const QString path = QStringLiteral("/repos/sonarell/sonarell/releases/latest");
    // The most of an answer that is read.
    static constexpr qint64 kMaximumReplySize = 1024 * 1024;

    struct Options
    {
        // The service's address (scheme, host and optional port). Empty:
        // no request is made.
        QUrl baseUrl;
        // How long the transfer may stall, and the whole answer may take.
        std::chrono::milliseconds timeout{15000};
    };

    LatestReleaseGet(QNetworkAccessManager *network, Options options);

    bool isEnabled() const { return m_options.baseUrl.isValid() && !m_options.baseUrl.isEmpty(); }
    // The address asked; empty while off.
    QUrl url() const;

    // The latest release; none when the service is off, cannot be reached,
    // answers a status outside 200 to 299, more than 1 MiB, or an answer
    // without the three fields. Failures are printed; it never throws.
    QCoro::Task<std::optional<GithubRelease>> call();

private:
    QPointer<QNetworkAccessManager> m_network;
    Options m_options;
};

} // namespace api
