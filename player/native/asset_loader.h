#pragma once

#include <QString>

namespace player {

// Resolves "asset://" addresses to files among the application's packaged
// assets: <folder of the executable>/data/assets/<key>.
class AssetLoader
{
public:
    // The path of the packaged file; throws std::runtime_error
    // "Unable to load asset: <path>" when it does not exist.
    static QString load(const QString &uri);
    // The text after the last "asset://", without one leading "/", each
    // segment percent-encoded as a URI component.
    static QString encodeAssetKey(const QString &uri);
};

} // namespace player
