#pragma once

#include "medialibrary/src/models/track.h"

#include <QString>

#include <optional>

namespace medialibrary {

// Stable identities of library data on disk.
class HashEncoder
{
public:
    // A track's identity across rescans and tag edits: the compact Track JSON
    // of a copy with the names lower-cased (artists and genres also sorted by
    // UTF-16 code units and de-duplicated), the year kept, and every other
    // field cleared (the time stamp is the epoch, 1970-01-01T00:00:00.000).
    static QString trackToHash(const Track &track);

    // Upgrades an identity of the older form (the Track JSON of a whole
    // track). Returns nothing, after printing why, when it cannot be read.
    static std::optional<QString> hashV1ToHashV2(const QString &hash);

    // Lower-case hexadecimal MD5 of the address's UTF-8 bytes + ".JPG".
    static QString uriToCoverFileName(const QString &uri);

    // The cover file of uri inside folder.
    static QString trackUriToCoverFile(const QString &folder, const QString &uri);
};

} // namespace medialibrary
