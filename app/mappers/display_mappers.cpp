/*
 * Turns colours, text alignments and media library items into strings. Colours and icon names
 * depend on the argument alone, while alignment labels are read from the process-wide Localization
 * and so vary with the current language. For an item, its kind selects which fields are gathered
 * into a list; that list is joined, hashed and prefixed with the type name to form the image key.
 */
#include "app/mappers/display_mappers.h"

#include "app/localization/localization.h"
#include "medialibrary/playlists/playlist.h"
#include "medialibrary/src/models/album.h"
#include "medialibrary/src/models/artist.h"
#include "medialibrary/src/models/genre.h"
#include "medialibrary/src/models/track.h"

#include <QCryptographicHash>
#include <QStringList>

#include <cmath>

namespace ColorMappers {

QString toHex(const QColor &color)
{
    // A colour held in another model, such as HSV, is converted once here, before its three
    // channels are read.
    const QColor rgb = color.toRgb();
    const auto channel = [](float fraction) {
        // Truncation, not rounding: 0.5 gives 127.5, then 127, then "7F". The clamp keeps the
        // number within two digits, and the zero padding turns 7 into "07".
        const int value = std::clamp(int(std::trunc(fraction * 255.0f)), 0, 255);
        return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
    };
    return QLatin1Char('#') + channel(rgb.redF()) + channel(rgb.greenF()) + channel(rgb.blueF());
}

} // namespace ColorMappers

namespace TextAlignMappers {

// The text is taken at the time of the call, so a label the caller keeps does not follow a later
// change of language.
QString toLabel(TextAlign align)
{
    const Localization &l = Localization::instance();
    switch (align) {
    case TextAlign::start:
    case TextAlign::left:
        return l.START;
    case TextAlign::center:
    case TextAlign::justify:
        return l.CENTER;
    case TextAlign::end:
    case TextAlign::right:
        return l.END;
    }
    // Reached only by a value outside the enumeration. Without a default label, compilers that
    // check switches can report an enumerator added later.
    return {};
}

// Groups the six alignments into the same three cases as toLabel; change both together, or label
// and icon will disagree. Reading direction plays no part: start is drawn as left.
QString toIcon(TextAlign align)
{
    switch (align) {
    case TextAlign::start:
    case TextAlign::left:
        return QStringLiteral("format_align_left");
    case TextAlign::center:
    case TextAlign::justify:
        return QStringLiteral("format_align_center");
    case TextAlign::end:
    case TextAlign::right:
        return QStringLiteral("format_align_right");
    }
    return {};
}

} // namespace TextAlignMappers

namespace MediaLibraryItemMappers {

namespace {

// The list is taken by value, so sorting leaves the caller's order alone. {"B", "A"} and {"A",
// "B"} give the same text. The separator differs from the one between fields, which keeps a list
// of names within its own field.
QString sortedNames(QStringList names)
{
    names.sort();
    return names.join(QChar(0x1e));
}

// Milliseconds since the epoch do not depend on the time zone. An invalid time gives an empty
// string, distinct from the "0" of the epoch itself.
QString stamp(const QDateTime &time)
{
    return time.isValid() ? QString::number(time.toMSecsSinceEpoch()) : QString();
}

} // namespace

// The casts are unchecked, so kind() must agree with the item's real class. The order of the
// fields is part of the key.
QString toImageKey(const medialibrary::MediaLibraryItem &item)
{
    using medialibrary::MediaLibraryItemKind;
    QString type;
    QStringList identity;
    switch (item.kind()) {
    case MediaLibraryItemKind::track: {
        const auto &t = static_cast<const medialibrary::Track &>(item);
        type = QStringLiteral("Track");
        identity = {t.id(), t.uri(), t.title(), t.album(), t.albumArtist(), QString::number(t.discNumber()),
                    QString::number(t.trackNumber()), QString::number(t.albumLength()), QString::number(t.year()),
                    t.lyrics(), QString::number(t.duration()), QString::number(t.bitrate()), stamp(t.timestamp()),
                    sortedNames(t.artists()), sortedNames(t.genres())};
        break;
    }
    case MediaLibraryItemKind::album: {
        const auto &a = static_cast<const medialibrary::Album &>(item);
        type = QStringLiteral("Album");
        identity = {a.album(), a.albumArtist(), QString::number(a.year()), stamp(a.timestamp())};
        break;
    }
    case MediaLibraryItemKind::artist: {
        const auto &a = static_cast<const medialibrary::Artist &>(item);
        type = QStringLiteral("Artist");
        identity = {a.artist(), stamp(a.timestamp())};
        break;
    }
    case MediaLibraryItemKind::genre: {
        const auto &g = static_cast<const medialibrary::Genre &>(item);
        type = QStringLiteral("Genre");
        identity = {g.genre(), stamp(g.timestamp())};
        break;
    }
    case MediaLibraryItemKind::playlist: {
        const auto &p = static_cast<const medialibrary::Playlist &>(item);
        type = QStringLiteral("Playlist");
        identity = {QString::number(p.id), p.name, stamp(p.timestamp)};
        break;
    }
    }
    // Fields are separated by a unit separator, so no two field lists join
    // to the same text.
    const QByteArray digest =
        QCryptographicHash::hash(identity.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256).toHex();
    // The type stays outside the hash: an artist and a genre with the same name and timestamp
    // share a digest, yet their keys differ by "Artist-" and "Genre-". The digest adds 64
    // hexadecimal digits.
    return type + QLatin1Char('-') + QString::fromLatin1(digest);
}

} // namespace MediaLibraryItemMappers
