#pragma once

// Vorbis comments in a save (a FLAC file's comment block, an Ogg stream's
// comment header): comments TagLib does not read, streams it does not keep,
// and legacy COVERART pictures.

#include "tags/helper/audio_content.h"

#include <taglib/flacpicture.h>

#include <set>
#include <string>
#include <vector>

namespace TagLib {
class File;
class PropertyMap;
namespace ID3v2 {
class Frame;
class Tag;
} // namespace ID3v2
namespace Ogg { class XiphComment; }
} // namespace TagLib

namespace tags::helper {

// Why the FLAC file's metadata holds tags TagLib does not read (see
// unreadTags()); empty when it reads them all or the file is not FLAC.
std::string flacUnread(int fd);

// Why a save of the Ogg file would write into another logical stream than
// the one TagLib reads (it holds several); empty for a file of one stream.
std::string oggStreamsUnkept(int fd);

// Why an Ogg Vorbis or Opus stream's comment header (its second packet)
// holds comments that TagLib does not read (lengths that do not add up, so
// that it reads none or only some of them); empty when it reads them all or
// the packet is of another codec.
std::string unreadOggComment(const std::string &packet);

// An Ogg file's legacy COVERART comments (base64 pictures, beside a
// COVERARTMIME comment) are read by TagLib as pictures of MIME type "image/"
// and type Other, and would be written as METADATA_BLOCK_PICTURE comments.
// While a save writes the comment, unless the pictures changed, they are
// written as the COVERART comments they were.
class HeldCoverArt
{
public:
    HeldCoverArt(TagLib::File *file, const std::set<std::string> &changed);
    // Puts TagLib's pictures back.
    ~HeldCoverArt();
    HeldCoverArt(const HeldCoverArt &) = delete;
    HeldCoverArt &operator=(const HeldCoverArt &) = delete;

private:
    TagLib::Ogg::XiphComment *m_comment = nullptr;
    std::vector<TagLib::FLAC::Picture *> m_pictures;
};

// Whether a picture of a Xiph comment is one TagLib made of a legacy
// COVERART comment.
inline bool legacyCoverArt(const TagLib::FLAC::Picture *picture)
{
    return picture->mimeType() == "image/" && picture->type() == TagLib::FLAC::Picture::Other
        && picture->description().isEmpty();
}

} // namespace tags::helper
