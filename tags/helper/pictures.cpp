/*
 * Finds, replaces and removes the pictures in an open TagLib file, whatever tag format holds them.
 * Each public call on a file first has storesOf sort out which tags or blocks can hold pictures,
 * then passes those to the overload or branch for that format, which converts to or from the
 * common Picture struct. Edits change only TagLib's objects in memory; nothing here saves the
 * audio file. Picture types travel as text in Picture and as a number inside the tags.
 * writeFileSafely stands apart: it puts bytes, such as an extracted cover, into a file of their
 * own.
 */
#include "tags/helper/pictures.h"

#include "tags/helper/unkept_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/asftag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tags::helper {
namespace {

using TagLib::ByteVector;
using TagLib::String;

// Built from pointer and size, so NUL bytes inside an image survive the copy.
std::string toStd(const ByteVector &v) { return std::string(v.data(), v.size()); }
ByteVector toBytes(const std::string &v) { return ByteVector(v.data(), unsigned(v.size())); }
std::string toUtf8(const String &s) { return s.to8Bit(true); }
String fromUtf8(const std::string &s) { return String(s, String::UTF8); }

std::string orDefault(std::string value, const char *fallback)
{
    return value.empty() ? std::string(fallback) : value;
}

// MIME type from the first bytes of an image, for stores that keep none.
std::string sniffMimeType(const std::string &data)
{
    // compare clips to the data's length, so data shorter than the magic is unequal and needs no
    // size check.
    auto starts = [&](std::string_view magic) { return data.compare(0, magic.size(), magic) == 0; };
    if (starts("\x89PNG"))
        return "image/png";
    if (starts("GIF8"))
        return "image/gif";
    if (starts("BM"))
        return "image/bmp";
    // RIFF is a general container (WAV uses it too), so the form name at byte 8 decides. The size
    // test comes first because compare throws when its start lies past the end.
    if (data.size() > 12 && starts("RIFF") && data.compare(8, 4, "WEBP") == 0)
        return "image/webp";
    // Anything unrecognised, including empty data, gets the default type, so callers never see an
    // empty MIME type from here.
    return kDefaultMimeType;
}

std::string lower(std::string s)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// ---- ID3v2 ---------------------------------------------------------------

std::optional<Picture> firstPicture(TagLib::ID3v2::Tag *tag)
{
    if (!tag)
        return std::nullopt;
    // A frame that TagLib did not parse as an attached picture fails the cast below and is passed
    // over, so a later readable one can still be found.
    const auto &frames = tag->frameListMap()["APIC"];
    for (auto *frame : frames) {
        auto *apic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!apic)
            continue;
        return Picture{toStd(apic->picture()), orDefault(toUtf8(apic->mimeType()), kDefaultMimeType),
                       toUtf8(apic->description()), pictureTypeText(int(apic->type()))};
    }
    return std::nullopt;
}

void removePictures(TagLib::ID3v2::Tag *tag)
{
    if (tag)
        tag->removeFrames("APIC");
}

// The tag ends up with exactly one picture, since every APIC frame goes before the new one is
// added. type must already be a valid picture type number; the cast does not check it. Returns
// false only without a tag.
bool replacePictures(TagLib::ID3v2::Tag *tag, const Picture &picture, int type)
{
    if (!tag)
        return false;
    tag->removeFrames("APIC");
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setPicture(toBytes(picture.data));
    frame->setMimeType(fromUtf8(picture.mimeType));
    frame->setDescription(fromUtf8(picture.description));
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::Type(type));
    // The tag takes ownership of the frame here, so it must not be deleted.
    tag->addFrame(frame);
    return true;
}

// ---- FLAC picture blocks (FLAC files and Xiph comments) ------------------

Picture fromFlac(const TagLib::FLAC::Picture *p)
{
    return Picture{toStd(p->data()), orDefault(toUtf8(p->mimeType()), kDefaultMimeType), toUtf8(p->description()),
                   pictureTypeText(int(p->type()))};
}

// Returns a new object the caller must hand on: addPicture of a FLAC file or a Xiph comment takes
// ownership of it.
TagLib::FLAC::Picture *toFlac(const Picture &picture, int type)
{
    auto *p = new TagLib::FLAC::Picture;
    p->setData(toBytes(picture.data));
    p->setMimeType(fromUtf8(picture.mimeType));
    p->setDescription(fromUtf8(picture.description));
    p->setType(TagLib::FLAC::Picture::Type(type));
    return p;
}

// ---- MP4 -------------------------------------------------------------------

std::optional<Picture> firstPicture(TagLib::MP4::Tag *tag)
{
    if (!tag || !tag->contains("covr"))
        return std::nullopt;
    const auto covers = tag->item("covr").toCoverArtList();
    // The loop returns on its first pass; it falls through only when the item holds an empty list.
    for (const auto &cover : covers) {
        std::string mime;
        switch (cover.format()) {
        case TagLib::MP4::CoverArt::PNG: mime = "image/png"; break;
        case TagLib::MP4::CoverArt::GIF: mime = "image/gif"; break;
        case TagLib::MP4::CoverArt::BMP: mime = "image/bmp"; break;
        case TagLib::MP4::CoverArt::JPEG: mime = "image/jpeg"; break;
        // The item names no format known here, so the image's own bytes decide.
        default: mime = sniffMimeType(toStd(cover.data())); break;
        }
        // MP4 keeps neither a description nor a picture type.
        return Picture{toStd(cover.data()), mime, kDefaultDescription, kDefaultPictureType};
    }
    return std::nullopt;
}

// MP4 marks each cover with a format code, so only MIME types that map to one are accepted, in any
// letter case: "IMAGE/JPG" becomes JPEG, while "image/webp" returns false. The refusal comes
// before setItem, leaving the old covers in place.
bool replacePictures(TagLib::MP4::Tag *tag, const Picture &picture)
{
    if (!tag)
        return false;
    const auto mime = lower(picture.mimeType);
    TagLib::MP4::CoverArt::Format format;
    if (mime == "image/jpeg" || mime == "image/jpg")
        format = TagLib::MP4::CoverArt::JPEG;
    else if (mime == "image/png")
        format = TagLib::MP4::CoverArt::PNG;
    else if (mime == "image/gif")
        format = TagLib::MP4::CoverArt::GIF;
    else if (mime == "image/bmp")
        format = TagLib::MP4::CoverArt::BMP;
    else
        return false;
    TagLib::MP4::CoverArtList list;
    list.append(TagLib::MP4::CoverArt(format, toBytes(picture.data)));
    // Setting the item replaces the whole cover list, so no separate removal is needed.
    tag->setItem("covr", TagLib::MP4::Item(list));
    return true;
}

// ---- ASF ---------------------------------------------------------------------

std::optional<Picture> firstPicture(TagLib::ASF::Tag *tag)
{
    if (!tag || !tag->contains("WM/Picture"))
        return std::nullopt;
    // Attributes that do not parse as a picture are skipped, not returned as an empty one.
    for (const auto &attribute : tag->attribute("WM/Picture")) {
        const auto p = attribute.toPicture();
        if (!p.isValid())
            continue;
        return Picture{toStd(p.picture()), orDefault(toUtf8(p.mimeType()), kDefaultMimeType), toUtf8(p.description()),
                       pictureTypeText(int(p.type()))};
    }
    return std::nullopt;
}

bool replacePictures(TagLib::ASF::Tag *tag, const Picture &picture, int type)
{
    if (!tag)
        return false;
    TagLib::ASF::Picture p;
    p.setPicture(toBytes(picture.data));
    p.setMimeType(fromUtf8(picture.mimeType));
    p.setDescription(fromUtf8(picture.description));
    p.setType(TagLib::ASF::Picture::Type(type));
    // setAttribute replaces all values under this name, so earlier pictures go with it.
    tag->setAttribute("WM/Picture", TagLib::ASF::Attribute(p));
    return true;
}

// ---- APE cover items -------------------------------------------------------

// Item keys of the APEv2 cover items, by picture type number.
constexpr const char *kApeCoverKeys[] = {
    "Cover Art (Other)", "Cover Art (Icon)", "Cover Art (Other Icon)", "Cover Art (Front)", "Cover Art (Back)",
    "Cover Art (Leaflet)", "Cover Art (Media)", "Cover Art (Lead Artist)", "Cover Art (Artist)",
    "Cover Art (Conductor)", "Cover Art (Band)", "Cover Art (Composer)", "Cover Art (Lyricist)",
    "Cover Art (Recording Location)", "Cover Art (During Recording)", "Cover Art (During Performance)",
    "Cover Art (Video Capture)", "Cover Art (Fish)", "Cover Art (Illustration)", "Cover Art (Band Logotype)",
    "Cover Art (Publisher Logotype)",
};
// A picture type number indexes the table directly, so a missing or extra key would break lookups;
// this stops the build instead. It checks the count only, not the order.
static_assert(sizeof(kApeCoverKeys) / sizeof(kApeCoverKeys[0]) == std::size_t(kPictureTypeCount));

// Compared in upper case because APE item keys ignore case. The prefix also matches covers whose
// kind is not in the table, so these are read and removed too.
bool isApeCoverKey(const String &key) { return key.upper().startsWith("COVER ART ("); }

// The reverse of kApeCoverKeys: "COVER ART (FRONT)" matches index 3. A key not in the table counts
// as 0, "Other".
int apeCoverType(const String &key)
{
    const auto upper = key.upper();
    for (int i = 0; i < kPictureTypeCount; ++i) {
        if (upper == String(kApeCoverKeys[i]).upper())
            return i;
    }
    return 0;
}

std::optional<Picture> firstPicture(TagLib::APE::Tag *tag)
{
    if (!tag)
        return std::nullopt;
    for (const auto &[key, item] : tag->itemListMap()) {
        // Only binary items can hold an image; a text item or a link under such a key is skipped.
        if (!isApeCoverKey(key) || item.type() != TagLib::APE::Item::Binary)
            continue;
        // An APE cover item is the description, a NUL, then the image.
        const auto raw = toStd(item.binaryData());
        // Only the first NUL separates: "front.jpg", NUL, image gives the description "front.jpg",
        // and later NULs stay part of the image. With no NUL the whole item is taken as the image.
        const auto nul = raw.find('\0');
        Picture p;
        if (nul == std::string::npos) {
            p.data = raw;
        } else {
            p.description = raw.substr(0, nul);
            p.data = raw.substr(nul + 1);
        }
        // An item with a description but no image does not count as a picture.
        if (p.data.empty())
            continue;
        p.mimeType = sniffMimeType(p.data);
        p.pictureType = pictureTypeText(apeCoverType(key));
        return p;
    }
    return std::nullopt;
}

void removePictures(TagLib::APE::Tag *tag)
{
    if (!tag)
        return;
    // Keys are gathered first because removeItem erases from the map that the loop walks.
    TagLib::StringList keys;
    for (const auto &[key, item] : tag->itemListMap()) {
        if (isApeCoverKey(key))
            keys.append(key);
    }
    for (const auto &key : keys)
        tag->removeItem(key);
}

bool replacePictures(TagLib::APE::Tag *tag, const Picture &picture, int type)
{
    if (!tag)
        return false;
    // setItem replaces only the item of the same key, so covers of other types must be removed
    // here or they would stay beside the new one.
    removePictures(tag);
    std::string raw = picture.description;
    raw.push_back('\0');
    raw += picture.data;
    // The last argument marks the item as binary; firstPicture skips cover items of another type.
    // type indexes the table unchecked, so it must be from 0 to 20, which the public
    // replacePictures gets from pictureTypeIndex.
    tag->setItem(kApeCoverKeys[type], TagLib::APE::Item(kApeCoverKeys[type], toBytes(raw), true));
    return true;
}

// ---- dispatch -------------------------------------------------------------------

// The picture stores of one file, in the order they are read.
struct Stores {
    // These pointers belong to the TagLib file and are valid only while it is open. Null means the
    // file has no such store; an MP3 can have both id3v2 and ape set.
    TagLib::ID3v2::Tag *id3v2 = nullptr;
    TagLib::FLAC::File *flac = nullptr;
    TagLib::Ogg::XiphComment *xiph = nullptr;
    TagLib::MP4::Tag *mp4 = nullptr;
    TagLib::ASF::Tag *asf = nullptr;
    TagLib::APE::Tag *ape = nullptr;
};

// create: make the format's main picture store when the file has none yet.
Stores storesOf(TagLib::File *file, bool create)
{
    Stores s;
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(file)) {
        s.id3v2 = f->ID3v2Tag(create);
        // An APE tag in an MP3 is a second store: used when present, but not created even when
        // create is set.
        s.ape = f->hasAPETag() ? f->APETag(false) : nullptr;
    } else if (auto *f = dynamic_cast<TagLib::RIFF::AIFF::File *>(file)) {
        s.id3v2 = f->tag();
    } else if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(file)) {
        s.id3v2 = f->ID3v2Tag();
    } else if (auto *f = dynamic_cast<TagLib::FLAC::File *>(file)) {
        s.flac = f;
    } else if (auto *f = dynamic_cast<TagLib::MP4::File *>(file)) {
        s.mp4 = f->tag();
    } else if (auto *f = dynamic_cast<TagLib::ASF::File *>(file)) {
        s.asf = f->tag();
    } else if (auto *f = dynamic_cast<TagLib::APE::File *>(file)) {
        s.ape = f->APETag(create);
    } else if (auto *f = dynamic_cast<TagLib::WavPack::File *>(file)) {
        s.ape = f->APETag(create);
    } else if (auto *f = dynamic_cast<TagLib::MPC::File *>(file)) {
        s.ape = f->APETag(create);
    } else if (auto *f = dynamic_cast<TagLib::TrueAudio::File *>(file)) {
        s.id3v2 = f->ID3v2Tag(create);
    } else if (auto *xiph = dynamic_cast<TagLib::Ogg::XiphComment *>(file->tag())) {
        // Chosen by the tag's class and not the file's, so one branch serves the Ogg formats that
        // use a Xiph comment.
        s.xiph = xiph;
    }
    // For a file of any other kind all pointers stay null: reading then finds nothing and
    // replacing returns false.
    return s;
}

} // namespace

// Stores are tried in a fixed order and the first picture found wins, so an MP3's ID3v2 picture
// hides one in its APE tag. The per-tag overloads accept null, which lets the calls run without
// checks. Nothing is created, so looking does not add a tag.
std::optional<Picture> firstPicture(TagLib::File *file)
{
    const auto s = storesOf(file, false);
    if (auto p = firstPicture(s.id3v2))
        return p;
    if (s.flac) {
        const auto list = s.flac->pictureList();
        if (!list.isEmpty())
            return fromFlac(list.front());
    }
    if (s.xiph) {
        // A picture block before a picture of the legacy COVERART comment,
        // wherever the comment holds it.
        const auto list = s.xiph->pictureList();
        for (const TagLib::FLAC::Picture *picture : list) {
            if (!legacyCoverArt(picture))
                return fromFlac(picture);
        }
        // Only legacy pictures are left, so the first of them is used.
        if (!list.isEmpty())
            return fromFlac(list.front());
    }
    if (auto p = firstPicture(s.mp4))
        return p;
    if (auto p = firstPicture(s.asf))
        return p;
    return firstPicture(s.ape);
}

bool replacePictures(TagLib::File *file, const Picture &picture)
{
    const int type = pictureTypeIndex(picture.pictureType);
    // An unknown picture type or an empty image is refused before storesOf, which may create a
    // tag, so the file's tags stay untouched.
    if (type < 0 || picture.data.empty())
        return false;
    const auto s = storesOf(file, true);
    if (s.id3v2) {
        // Without this an MP3 would keep its old cover in the APE tag beside the new one in ID3v2.
        if (s.ape)
            removePictures(s.ape);
        return replacePictures(s.id3v2, picture, type);
    }
    if (s.flac) {
        s.flac->removePictures();
        s.flac->addPicture(toFlac(picture, type));
        return true;
    }
    if (s.xiph) {
        s.xiph->removeAllPictures();
        s.xiph->addPicture(toFlac(picture, type));
        return true;
    }
    // No type is passed on, as MP4 has nowhere to keep it.
    if (s.mp4)
        return replacePictures(s.mp4, picture);
    if (s.asf)
        return replacePictures(s.asf, picture, type);
    if (s.ape)
        return replacePictures(s.ape, picture, type);
    return false;
}

// Writes a temporary file and renames it over path, so others see either the old content or all of
// the new, and a failed write leaves an existing file as it was. Returns an empty string on
// success, otherwise the message to report.
std::string writeFileSafely(const std::string &path, const std::string &data)
{
    const auto slash = path.rfind('/');
    // The temporary file must be in the target's directory, since rename cannot cross file
    // systems: "art/a.jpg" gives "art/", and a bare "a.jpg" gives "./".
    const std::string dir = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
    std::string temp = dir + ".cover-XXXXXX";
    // mkostemp replaces the X's in temp itself, so temp then holds the real name for rename and
    // unlink. It creates the file readable by its owner only, hence the fchmod before the rename.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return "cannot create a file beside " + path + ": " + std::strerror(errno);
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Copied before close and unlink, either of which may overwrite errno.
            const std::string error = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return "cannot write " + path + ": " + error;
        }
        // write may take only part of the data; the next pass goes on from there.
        done += std::size_t(n);
    }
    ::fchmod(fd, 0644);
    // close can report a write error that came late. It is tested first, so in that case the
    // rename is skipped and the target is kept.
    if (::close(fd) != 0 || ::rename(temp.c_str(), path.c_str()) != 0) {
        const std::string error = std::strerror(errno);
        ::unlink(temp.c_str());
        return "cannot write " + path + ": " + error;
    }
    return {};
}

// Clears every store, not just the one firstPicture would show; otherwise removing an MP3's ID3v2
// picture could bring up the one in its APE tag.
bool removePictures(TagLib::File *file)
{
    const auto s = storesOf(file, false);
    removePictures(s.id3v2);
    if (s.flac)
        s.flac->removePictures();
    if (s.xiph)
        s.xiph->removeAllPictures();
    if (s.mp4)
        s.mp4->removeItem("covr");
    if (s.asf)
        s.asf->removeItem("WM/Picture");
    removePictures(s.ape);
    // Success is judged by looking again, so a file that had no picture to begin with also returns
    // true.
    return !firstPicture(file).has_value();
}

} // namespace tags::helper
