/*
 * Answers a lyrics look-up by building a web client for that one call and passing the query on to
 * it. The factory binds the client's options to the app configuration and gives no source without
 * a network manager.
 */
#include "app/state/web_lyrics_source.h"

#include "app/api/lyrics_get.h"
#include "app/core/configuration/configuration.h"

#include <QNetworkAccessManager>

WebLyricsSource::WebLyricsSource(QNetworkAccessManager *network, OptionsReader options)
    : m_network(network), m_options(std::move(options))
{
}

QCoro::Task<std::optional<QList<Lyric>>> WebLyricsSource::lyrics(QString query, std::optional<qint64> durationMs)
{
    api::WebServiceClient client(m_network, m_options());
    // The guarded pointer turns null once the network manager is destroyed, so a later look-up
    // ends here with no result.
    if (!client.isEnabled() || !m_network)
        co_return std::nullopt;
    api::LyricsGet get(client);
    co_return co_await get.call(query, durationMs);
}

std::shared_ptr<LyricsSource> makeWebLyricsSource(QNetworkAccessManager *network)
{
    if (!network)
        return nullptr;
    return std::make_shared<WebLyricsSource>(network, [] {
        api::WebServiceClient::Options options;
        // Until the configuration is initialized, the options keep their defaults.
        if (Configuration::isInitialized()) {
            options.baseUrl = Configuration::instance().apiBaseUrl();
            options.apiKey = Configuration::instance().apiKey();
        }
        return options;
    });
}
