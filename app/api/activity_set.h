#pragma once

#include "app/api/web_service_client.h"
#include "app/models/playable.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace api {

// The cover upload of the listening presence: sends the installation's
// identifier, the item and a small JPEG of its cover to the web service,
// whose reply names the image the presence shows.
class ActivitySet
{
public:
    static inline const QString path = QStringLiteral("/functions/v1/activity-set");
    // The longest image key taken from a reply.
    static constexpr qsizetype kMaximumKeyLength = 256;

    explicit ActivitySet(WebServiceClient &client) : m_client(client) {}

    // POSTs the multipart form "device-id", "playable" (the item's JSON, a
    // local address reduced to its file name) and "cover" (image/jpeg, named
    // after the file). The reply's "cover" text is the image key. Every
    // failure is printed and gives none.
    QCoro::Task<std::optional<QString>> call(QString deviceId, Playable playable, QString jpegFile);

    // The item as it is sent: a local path or "file:" address becomes its
    // file name, a network address loses its user info.
    static Playable shareable(Playable playable);

private:
    WebServiceClient &m_client;
};

} // namespace api
