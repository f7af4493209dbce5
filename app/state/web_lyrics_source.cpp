#include "app/state/lyrics_source.h"

std::shared_ptr<LyricsSource> makeWebLyricsSource(QNetworkAccessManager *)
{
    return nullptr;
}
