#pragma once

#include "app/api/web_service_client.h"
#include "app/state/lyrics_source.h"

#include <QPointer>

#include <functional>

class QNetworkAccessManager;

// The lyrics look-up on the product's web service. The client options (host,
// key) are read at every call, so a changed setting applies to the next
// look-up; while either is blank nothing is sent.
class WebLyricsSource : public LyricsSource
{
public:
    using OptionsReader = std::function<api::WebServiceClient::Options()>;

    WebLyricsSource(QNetworkAccessManager *network, OptionsReader options);

    QCoro::Task<std::optional<QList<Lyric>>> lyrics(QString query, std::optional<qint64> durationMs) override;

private:
    QPointer<QNetworkAccessManager> m_network;
    OptionsReader m_options;
};
