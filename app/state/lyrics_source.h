#pragma once

#include "app/models/lyric.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Where the lyrics state looks for lyrics that no local source holds: the
// product's web service in the application, a fake in tests.
class LyricsSource
{
public:
    virtual ~LyricsSource() = default;
    // The timed lines for a search text and a duration in whole milliseconds
    // (none: unknown); none when nothing was found or the look-up failed.
    // Never throws.
    virtual QCoro::Task<std::optional<QList<Lyric>>> lyrics(QString query, std::optional<qint64> durationMs) = 0;
};

class QNetworkAccessManager;

// The look-up on the product's web service through network (with the
// settings API_BASE_URL and API_KEY read at every call); none without a
// network access manager.
std::shared_ptr<LyricsSource> makeWebLyricsSource(QNetworkAccessManager *network);
