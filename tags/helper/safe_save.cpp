#include "tags/helper/safe_save.h"

#include "tags/helper/ape_tag.h"
#include "tags/helper/id3v1_extensions.h"
#include "tags/helper/pictures.h"
#include "tags/helper/tag_text.h"
#include "tags/helper/unkept_tags.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/audioproperties.h>
#include <taglib/flacfile.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/oggfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>

#include <dirent.h>
#include <sys/mman.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tags::helper {
namespace {

std::string errorText(int error) { return std::strerror(error); }

class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    bool valid() const { return m_fd >= 0; }
    // Closes it; false (errno set) when the close reported an error.
    bool reset()
    {
        if (m_fd < 0)
            return true;
        const int fd = std::exchange(m_fd, -1);
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Copies every byte of from into to.
bool copyContent(int from, int to)
{
    for (;;) {
        const auto n = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
        if (n == 0)
            return true;
        if (n > 0)
            continue;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break;
        return false;
    }
    // Filesystems without copy_file_range: plain reads and writes from where
    // it stopped.
    std::string buffer(1 << 20, '\0');
    for (;;) {
        const auto n = ::read(from, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        std::size_t done = 0;
        while (done < std::size_t(n)) {
            const auto w = ::write(to, buffer.data() + done, std::size_t(n) - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                if (w == 0)
                    errno = EIO;
                return false;
            }
            done += std::size_t(w);
        }
    }
}

// The copies a save leaves when its process dies are hidden siblings named
// after the file; the next save of that file removes them.
std::string copyPrefix(const std::string &base) { return "." + base + ".sonarell-save-"; }

void removeLeftCopies(const std::string &folder, const std::string &base)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const std::string prefix = copyPrefix(base);
    const int dirFd = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The prefix and the six letters or digits mkostemp puts in; only a
        // plain file, never a link or a folder of that name.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!std::all_of(name.begin() + long(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        struct stat info {};
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
}

struct AudioShape {
    int lengthMs = 0;
    int sampleRate = 0;
    int channels = 0;
    bool operator==(const AudioShape &) const = default;
};

std::optional<AudioShape> audioShape(TagLib::File *file)
{
    const TagLib::AudioProperties *properties = file->audioProperties();
    if (!properties)
        return std::nullopt;
    return AudioShape{properties->lengthInMilliseconds(), properties->sampleRate(), properties->channels()};
}

// The same audio, allowing the estimate of formats that compute their
// length from the size of the stream a little room.
bool sameAudio(const AudioShape &a, const AudioShape &b)
{
    const int tolerance = std::max(50, std::abs(a.lengthMs) / 200);
    return a.sampleRate == b.sampleRate && a.channels == b.channels && std::abs(a.lengthMs - b.lengthMs) <= tolerance;
}

// TagLib's view of path read through a stream named name (so that the type
// is known by the original name), with its audio properties.
struct Reading {
    std::unique_ptr<SwitchableStream> stream;
    std::unique_ptr<TagLib::FileRef> ref; // goes first, before its stream
};

Reading readBack(const std::string &name, const std::string &path)
{
    Reading reading;
    std::unique_ptr<CheckedStream> target(CheckedStream::open(path, false));
    if (!target->isOpen())
        return reading;
    reading.stream = std::make_unique<SwitchableStream>(name, std::move(target));
    reading.ref = std::make_unique<TagLib::FileRef>(reading.stream.get(), true);
    if (reading.ref->isNull())
        reading.ref.reset();
    else
        mergeSplitValues(reading.ref->file());
    return reading;
}

Container containerOf(TagLib::File *file)
{
    if (dynamic_cast<TagLib::FLAC::File *>(file))
        return Container::Flac;
    if (dynamic_cast<TagLib::MPEG::File *>(file) || dynamic_cast<TagLib::WavPack::File *>(file)
        || dynamic_cast<TagLib::APE::File *>(file) || dynamic_cast<TagLib::MPC::File *>(file)
        || dynamic_cast<TagLib::TrueAudio::File *>(file))
        return Container::Mpeg;
    if (dynamic_cast<TagLib::MP4::File *>(file))
        return Container::Mp4;
    if (dynamic_cast<TagLib::Ogg::File *>(file))
        return Container::Ogg;
    if (dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        return Container::Wav;
    if (dynamic_cast<TagLib::RIFF::AIFF::File *>(file))
        return Container::Aiff;
    if (dynamic_cast<TagLib::ASF::File *>(file))
        return Container::Asf;
    return Container::Unknown;
}

std::string joined(const std::vector<std::string> &items)
{
    std::string text;
    for (const auto &item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

std::string id3v1Overwritten(const std::vector<std::string> &fields)
{
    return "its ID3v1 tag holds values that its other tags lack or hold otherwise, which a save would overwrite: "
        + joined(fields)
        + ". Nothing was written; set those values here to what they are to be (they are then written into every "
          "tag of the file) and save again";
}

bool noRoom(int error) { return error == ENOSPC || error == EDQUOT; }

// A property's values for a message: quoted, control bytes escaped, long
// ones cut; "nothing" when the map lacks it.
std::string valuesText(const TagLib::PropertyMap &map, const TagLib::String &key)
{
    const auto found = map.find(key);
    return found == map.end() ? std::string("nothing") : quotedValues(found->second);
}

// A picture for a message.
std::string pictureText(const std::optional<Picture> &picture)
{
    if (!picture)
        return "no picture";
    return "a picture of " + std::to_string(picture->data.size()) + " bytes (" + picture->pictureType + ", "
        + picture->mimeType + ")";
}

// The audio's shape for a message.
std::string audioText(const std::optional<AudioShape> &shape)
{
    if (!shape)
        return "no audio";
    char text[96];
    std::snprintf(text, sizeof text, "%d.%03d s, %d Hz, %d channels", shape->lengthMs / 1000,
                  std::abs(shape->lengthMs % 1000), shape->sampleRate, shape->channels);
    return text;
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SwitchableStream::SwitchableStream(std::string name, std::unique_ptr<CheckedStream> target)
    : m_name(std::move(name)), m_target(std::move(target))
{
}

std::unique_ptr<CheckedStream> SwitchableStream::swap(std::unique_ptr<CheckedStream> target)
{
    const long position = m_target ? m_target->tell() : 0;
    std::swap(m_target, target);
    if (m_target)
        m_target->seek(position);
    return target;
}

TagLib::FileName SwitchableStream::name() const { return m_name.c_str(); }
TagLib::ByteVector SwitchableStream::readBlock(unsigned long length) { return m_target->readBlock(length); }
void SwitchableStream::writeBlock(const TagLib::ByteVector &data) { m_target->writeBlock(data); }
void SwitchableStream::insert(const TagLib::ByteVector &data, unsigned long start, unsigned long replace)
{
    m_target->insert(data, start, replace);
}
void SwitchableStream::removeBlock(unsigned long start, unsigned long length) { m_target->removeBlock(start, length); }
bool SwitchableStream::readOnly() const { return m_target->readOnly(); }
bool SwitchableStream::isOpen() const { return m_target && m_target->isOpen(); }
void SwitchableStream::seek(long offset, Position p) { m_target->seek(offset, p); }
void SwitchableStream::clear() { m_target->clear(); }
long SwitchableStream::tell() const { return m_target->tell(); }
long SwitchableStream::length() { return m_target->length(); }
void SwitchableStream::truncate(long length) { m_target->truncate(length); }

std::unique_ptr<OpenFile> OpenFile::open(const std::string &path)
{
    std::unique_ptr<OpenFile> file(new OpenFile);
    file->m_path = path;
    if (!file->reopen())
        return nullptr;
    return file;
}

OpenFile::~OpenFile()
{
    m_ref.reset();
}

bool OpenFile::Identity::operator==(const Identity &other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

OpenFile::Identity OpenFile::identityOf(const struct stat &info)
{
    return Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool OpenFile::reopen()
{
    m_changedKeys.clear();
    m_ref.reset();
    m_stream.reset();
    // Read only: TagLib writes into a copy (see save()).
    std::unique_ptr<CheckedStream> target(CheckedStream::open(m_path, false));
    if (!target->isOpen())
        return false;
    struct stat info {};
    if (::fstat(target->descriptor(), &info) != 0)
        return false;
    m_identity = identityOf(info);
    m_stream = std::make_unique<SwitchableStream>(m_path, std::move(target));
    m_ref = std::make_unique<TagLib::FileRef>(m_stream.get(), false);
    if (m_ref->isNull()) {
        m_ref.reset();
        return false;
    }
    // TagLib takes any file named .mp3 as MPEG; one without a single MPEG
    // frame is not audio.
    if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(m_ref->file()); mpeg && mpeg->firstFrameOffset() < 0) {
        m_ref.reset();
        return false;
    }
    m_container = containerOf(m_ref->file());
    mergeSplitValues(m_ref->file());
    m_heldApe = renderedApeTag(heldApeTag(m_ref->file()));
    return true;
}

OpenFile::Saved OpenFile::refusal(int fd)
{
    if (const auto reason = unknownAudioLength(fd, m_container); !reason.empty())
        return {Status::UnknownLength, reason};
    if (const auto reason = unreadTags(fd, m_container); !reason.empty())
        return {Status::UnreadTags, reason};
    if (auto *ogg = dynamic_cast<TagLib::Ogg::File *>(m_ref->file())) {
        const TagLib::ByteVector packet = ogg->packet(1);
        if (const auto reason = unreadOggComment(std::string(packet.data(), packet.size())); !reason.empty())
            return {Status::UnreadTags, reason};
    }
    if (const auto reason = reorderedAttributes(m_ref->file(), fd); !reason.empty())
        return {Status::UnreadTags, reason};
    return {};
}

OpenFile::Saved OpenFile::refusal()
{
    Descriptor look(::open(m_path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!look.valid())
        return {};
    return refusal(look.get());
}

bool OpenFile::setProperty(const std::string &key, const StringList &values)
{
    TagLib::File *file = m_ref->file();
    const TagLib::String tagKey(key, TagLib::String::UTF8);
    const auto before = file->properties();
    auto properties = before;
    TagLib::StringList list;
    for (const auto &v : values)
        list.append(TagLib::String(v, TagLib::String::UTF8));
    if (list.isEmpty())
        properties.erase(tagKey);
    else
        properties.replace(tagKey, list);
    // A WAV file's INFO list takes only the fields the change touches.
    const auto info = infoList(file);
    const auto refused = setProperties(file, before, properties);
    // Refused only when the format cannot store the key (the tag then
    // lacks it, or for a removal still holds it) or cannot hold that many
    // values. A value the format normalises ("05" read back as "5", an ID3
    // genre number read back as its name) is taken. A refused change is
    // undone. An MP3's APEv2 tag, which TagLib leaves as it is and other
    // players read first, takes the change too.
    const auto after = file->properties();
    TagLib::APE::Tag *ape = heldApeTag(file);
    const bool taken = !refused.contains(tagKey)
        && (list.isEmpty() ? !after.contains(tagKey) : after.contains(tagKey) && after[tagKey].size() == list.size())
        && (!ape || setApeProperty(ape, tagKey, list));
    if (!taken) {
        file->setProperties(before);
        if (info)
            setInfoList(file, *info);
        return false;
    }
    m_changedKeys.insert(key);
    return true;
}

std::optional<std::string> OpenFile::setCover(const Picture &picture)
{
    TagLib::File *file = m_ref->file();
    const auto shown = file->properties();
    if (!replacePictures(file, picture))
        return std::string();
    // A WAV file that showed its INFO list, or an MP3 that showed its APEv2
    // or ID3v1 tag, would show the ID3v2 tag the picture goes into: that
    // takes the values shown.
    if (!keepShownProperties(file, shown))
        return std::string("its tags would no longer show the values they show now");
    m_changedKeys.insert("PICTURE");
    return std::nullopt;
}

OpenFile::Saved OpenFile::check()
{
    if (auto refused = refusal(); refused.status != Status::Ok)
        return refused;
    // Files are copied into memory to be tried: up to this size.
    constexpr off_t largest = off_t(512) << 20;
    struct stat info {};
    if (::stat(m_path.c_str(), &info) != 0 || info.st_size > largest)
        return {};
    const std::string prefix = "cannot save " + m_path + ": ";
    // A save of one change, tried on the file as it was read; none when the
    // file does not take the change at all (a file type without pictures:
    // the change is refused when it is made).
    const auto tried = [this, &prefix](bool cover) -> std::optional<Saved> {
        auto scratch = OpenFile::open(m_path);
        if (!scratch)
            return std::nullopt;
        if (cover) {
            // The file's own picture set again, or a small one.
            static const char png[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0\x1f\x15\xc4\x89\0\0\0"
                                      "\rIDATx\x9c" "c\xf8\x0f\0\0\x01\x01\0\x05\x18\xd8N\0\0\0\0IEND\xae" "B`\x82";
            const Picture picture = firstPicture(scratch->file())
                                        .value_or(Picture{std::string(png, sizeof png - 1), "image/png", "", "Front Cover"});
            if (scratch->setCover(picture))
                return std::nullopt;
        } else {
            const auto shown = scratch->file()->properties();
            const bool titled = shown.contains("TITLE") && !shown["TITLE"].isEmpty() && shown["TITLE"].front() == "A";
            if (!scratch->setProperty("TITLE", {titled ? "B" : "A"}))
                return std::nullopt;
        }
        Saved saved = scratch->write(true);
        // Whether the file or its folder can be written, or another program
        // changes it meanwhile, is no matter of its tags.
        if (saved.status == Status::ReadOnly || saved.status == Status::DiskFull || saved.status == Status::Changed)
            return Saved{};
        if (saved.message.rfind(prefix, 0) == 0)
            saved.message.erase(0, prefix.size());
        return saved;
    };
    const auto refused = [](const std::optional<Saved> &saved) { return saved && saved->status != Status::Ok; };
    const std::optional<Saved> tags = tried(false);
    const std::optional<Saved> cover = tried(true);
    // Tags that cannot be saved lock the file unless its cover can be.
    if (refused(tags) && (!cover || refused(cover)))
        return {tags->status == Status::UnknownLength ? Status::UnknownLength : Status::UnreadTags, tags->message};
    if (refused(cover) && !tags)
        return {cover->status == Status::UnknownLength ? Status::UnknownLength : Status::UnreadTags, cover->message};
    if (refused(tags))
        return {Status::Ok, tags->message, {}, SaveScope::Tags};
    if (refused(cover))
        return {Status::Ok, cover->message, {}, SaveScope::Cover};
    return {};
}

OpenFile::Saved OpenFile::save() { return write(false); }

OpenFile::Saved OpenFile::write(bool trial)
{
    // The rename replaces the file the path leads to, not a link to it.
    char resolved[PATH_MAX];
    if (!::realpath(m_path.c_str(), resolved))
        return {Status::SaveFailed, "cannot find " + m_path + ": " + errorText(errno)};
    const std::string target = resolved;
    const std::string folder = folderOf(target);
    const std::string base = baseOf(target);
    const std::string changed = target + " was changed by another program after it was opened";

    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return {Status::SaveFailed, "cannot examine " + target + ": " + errorText(errno)};
    // A copy renamed over the file would get round its permissions.
    if (!trial && ::access(target.c_str(), W_OK) != 0)
        return {Status::ReadOnly, target + " is read-only"};
    // TagLib writes at the places it read: into another file's bytes they
    // would damage its audio.
    if (!(identityOf(info) == m_identity))
        return {Status::Changed, changed};

    {
        // What a save would lose or damage, seen before anything is written.
        Descriptor look(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (!look.valid())
            return {Status::SaveFailed, "cannot open " + target + ": " + errorText(errno)};
        if (auto refused = refusal(look.get()); refused.status != Status::Ok)
            return {refused.status, "cannot save " + target + ": " + refused.message};
    }

    // A trial writes its copy into memory, where nothing is left behind;
    // it is read back by its name in /proc while this descriptor holds it.
    const Descriptor memory(trial ? ::memfd_create("sonarell-save-check", MFD_CLOEXEC) : -1);
    std::string copy = trial ? "/proc/self/fd/" + std::to_string(memory.get())
                             : folder + "/" + copyPrefix(base) + "XXXXXX";
    if (!trial)
        removeLeftCopies(folder, base);
    Descriptor out(trial ? (memory.valid() ? ::fcntl(memory.get(), F_DUPFD_CLOEXEC, 0) : -1)
                         : ::mkostemp(copy.data(), O_CLOEXEC));
    if (!out.valid()) {
        const int error = errno;
        return {error == EACCES || error == EPERM || error == EROFS ? Status::ReadOnly
                    : noRoom(error)                                 ? Status::DiskFull
                                                                    : Status::SaveFailed,
                "cannot create a file beside " + target + ": " + errorText(error)};
    }

    bool touched = false;
    const auto fail = [&](Status status, const std::string &message) {
        if (!trial)
            ::unlink(copy.c_str());
        // TagLib has written (its offsets may follow the copy): hold the file
        // as it is on disk.
        if (touched)
            reopen();
        return Saved{status, message};
    };
    const auto failWrite = [&](int error, const std::string &what) {
        if (noRoom(error))
            return fail(Status::DiskFull, "not enough free space to save " + target + " (" + what + ")");
        return fail(Status::SaveFailed, "cannot save " + target + " (" + what + ")");
    };
    // The file as read, open while the copy is made and checked.
    Descriptor in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in.valid())
        return fail(Status::SaveFailed, "cannot open " + target + ": " + errorText(errno));
    if (::fstat(in.get(), &info) != 0 || !(identityOf(info) == m_identity))
        return fail(Status::Changed, changed);
    if (!copyContent(in.get(), out.get())) {
        const int error = errno;
        return failWrite(error, "copy: " + errorText(error));
    }
    // Written to while it was copied.
    if (::fstat(in.get(), &info) != 0 || !(identityOf(info) == m_identity))
        return fail(Status::Changed, changed);
    // The copy takes the file's place: same permissions and, as far as the
    // system lets us, the same owner.
    ::fchmod(out.get(), info.st_mode & 07777);
    if (::fchown(out.get(), info.st_uid, info.st_gid) != 0) {
        // Only the owner's own files are taken over as they are.
    }

    // The file as it was opened: what it shows (for a WAV file its INFO
    // list or its ID3v2 chunk, as TagLib chooses), its ID3v2 frames and the
    // items its property map leaves aside stay but for the user's changes.
    std::optional<AudioShape> before;
    std::optional<TagLib::PropertyMap> shownBefore;
    const Reading opened = readBack(m_path, target);
    if (opened.ref) {
        before = audioShape(opened.ref->file());
        shownBefore = opened.ref->file()->properties();
    }

    // TagLib writes into the copy through a stream that notices a write the
    // disk did not take; the descriptor goes with it.
    auto copyStream = std::make_unique<CheckedStream>(m_path, out.get(), true);
    (void)out.release();
    touched = true;
    std::unique_ptr<CheckedStream> original = m_stream->swap(std::move(copyStream));
    // An MP3's ID3v1 tag is not TagLib's to write: TagLib would fill it
    // with the values shown, overwriting what the tagger that wrote it put
    // there (values cut, transliterated or mapped to its genre list), put
    // the first comment with a description (iTunes' iTunNORM) into its
    // comment, leave a field empty for a letter Latin-1 cannot hold, and
    // give a file without one an ID3v1 tag. TagLib writes the ID3v2 (and
    // APE) tag and leaves the ID3v1 tag where it is; then the fields of the
    // properties the user changed are written into it, the others stay
    // byte for byte. Nor are ID3v1 values copied into ID3v2 fields (those
    // the ID3v2 tag lacks are in it since the file was read).
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(m_ref->file());
    const std::string heldId3v1 = mpeg ? id3v1Tag(in.get()) : std::string();
    bool saved = false;
    {
        // Frames TagLib reads otherwise than they are go back as they were.
        const HeldFrames held(mpeg ? shownId3v2Tag(mpeg) : nullptr, mpeg ? leadingId3v2Tag(in.get()) : std::string(),
                              m_changedKeys);
        const HeldCoverArt coverArt(m_ref->file(), m_changedKeys);
        const HeldAttributeOrder attributes(m_ref->file(), in.get());
        // An APEv2 tag is written when the change reached it (an edited
        // key, or its cover items gone for a new cover); else it stays byte
        // for byte.
        const bool apeChanged = renderedApeTag(heldApeTag(mpeg)) != m_heldApe;
        saved = mpeg ? mpeg->save(TagLib::MPEG::File::ID3v2 | (apeChanged ? int(TagLib::MPEG::File::APE) : 0),
                                  TagLib::File::StripNone, TagLib::ID3v2::v4, TagLib::File::DoNotDuplicate)
                     : m_ref->file()->save();
    }
    if (saved && !heldId3v1.empty()) {
        const std::string id3v1 = updatedId3v1Tag(heldId3v1, m_ref->file()->properties(), m_changedKeys);
        m_stream->seek(-128, TagLib::IOStream::End);
        if (m_stream->readBlock(3) == TagLib::ByteVector("TAG")) {
            m_stream->seek(-128, TagLib::IOStream::End);
            m_stream->writeBlock(TagLib::ByteVector(id3v1.data(), static_cast<unsigned int>(id3v1.size())));
            // A Lyrics3v2 or "TAG+" block beside it holds the whole title,
            // artist and album: the edited ones are written into it too.
            const auto readCopy = [this](std::uint64_t at, std::size_t n) {
                m_stream->seek(long(at));
                const TagLib::ByteVector bytes = m_stream->readBlock(n);
                return std::string(bytes.data(), bytes.size());
            };
            if (const auto block = id3v1Extension(std::uint64_t(m_stream->length()), readCopy)) {
                const std::string updated =
                    updatedId3v1Extension(block->bytes, m_ref->file()->properties(), m_changedKeys);
                if (updated != block->bytes)
                    m_stream->insert(TagLib::ByteVector(updated.data(), static_cast<unsigned int>(updated.size())),
                                     static_cast<unsigned long>(block->offset), block->bytes.size());
            }
        } else {
            saved = false;
        }
    }
    const TagLib::PropertyMap expected = m_ref->file()->properties();
    // A WAV file's INFO list is a tag of its own beside the ID3v2 chunk that
    // the properties show: its fields are compared apart.
    const auto expectedInfo = infoList(m_ref->file());
    const std::optional<Picture> expectedPicture = firstPicture(m_ref->file());
    // An MP3's APEv2 tag: the edited keys as set, its other items as read.
    TagLib::APE::Tag *apeTag = heldApeTag(m_ref->file());
    const std::optional<TagLib::PropertyMap> expectedApe =
        apeTag ? std::optional<TagLib::PropertyMap>(apeTag->properties()) : std::nullopt;
    m_ref.reset();
    std::unique_ptr<CheckedStream> written = m_stream->swap(nullptr);
    m_stream.reset();
    original.reset();
    // Every write, the flush to the disk and the close were taken.
    if (!written->finish())
        return failWrite(written->error(), written->failure());
    written.reset();
    if (!saved)
        return fail(Status::SaveFailed, "TagLib could not save " + target);

    // Each refusal names the values it is about, why, and what the user
    // can do; nothing was written.
    const std::string setAgain = ". Nothing was written; set those values here (or remove them) and save again: "
                                 "they are then written anew into every tag of the file";
    TagDifference difference;
    {
        const Reading check = readBack(m_path, copy);
        if (!check.ref)
            return fail(Status::SaveFailed, "cannot save " + target + ": it would no longer open as audio after a "
                                                "save of its tags. Nothing was written");
        const TagLib::PropertyMap savedTags = check.ref->file()->properties();
        difference = compareTags(expected, savedTags);
        if (!difference.changed.empty()) {
            // Each value named with what was written and what reads back.
            std::vector<std::string> named;
            for (const auto &name : difference.changed) {
                const TagLib::String key(name, TagLib::String::UTF8);
                const bool property = expected.contains(key) || savedTags.contains(key);
                named.push_back(property ? name + ": written as " + valuesText(expected, key)
                                               + ", it would read back as " + valuesText(savedTags, key)
                                         : name);
            }
            return fail(Status::UnreadTags, "a save would not write its tags back as they are: " + joined(named)
                                                + " (the file holds them in a form this program does not write back)"
                                                + setAgain);
        }
        if (shownBefore) {
            const TagLib::PropertyMap shownAfter = check.ref->file()->properties();
            if (const auto differing = lostProperties(*shownBefore, shownAfter, m_changedKeys); !differing.empty()) {
                std::vector<std::string> named;
                for (const auto &name : differing) {
                    const TagLib::String key(name, TagLib::String::UTF8);
                    named.push_back(name + " " + valuesText(*shownBefore, key) + " would read back as "
                                    + valuesText(shownAfter, key));
                }
                return fail(Status::UnreadTags,
                            "a save would change values that were not edited: " + joined(named) + setAgain);
            }
            // Frame by frame (item by item where the map leaves them aside,
            // as it does those the user does not see): refused, named.
            const bool id3 = shownId3v2Tag(opened.ref->file()) != nullptr;
            const auto lost = id3 ? lostId3v2Frames(opened.ref->file(), check.ref->file(), m_changedKeys)
                                  : lostItems(*shownBefore, shownAfter, m_changedKeys);
            if (!lost.empty())
                return fail(Status::UnreadTags, "a save would lose or change these "
                                                    + std::string(id3 ? "ID3v2 frames" : "tags") + " of the file, "
                                                    + "which the editor does not show: " + joined(lost)
                                                    + ". Nothing was written; the values the editor shows can be "
                                                      "saved once a tagger that shows every frame has removed "
                                                      "those");
        }
        // An MP3's APEv2 tag: the edited keys written, the rest kept.
        if (expectedApe) {
            const auto differing = apeDifference(heldApeTag(opened.ref ? opened.ref->file() : nullptr), *expectedApe,
                                                 heldApeTag(check.ref->file()), m_changedKeys);
            if (!differing.empty())
                return fail(Status::UnreadTags, "a save would not write its APEv2 tag as it is meant to be: "
                                                    + joined(differing) + setAgain);
        }
        if (expectedInfo) {
            const auto savedInfo = infoList(check.ref->file());
            if (const auto differing = infoDifference(*expectedInfo, savedInfo.value_or(TagLib::RIFF::Info::FieldListMap()));
                !differing.empty())
                return fail(Status::UnreadTags,
                            "a save would not write these fields of its INFO list back as they are: "
                                + joined(differing) + setAgain);
        }
        const std::optional<Picture> picture = firstPicture(check.ref->file());
        if (picture.has_value() != expectedPicture.has_value() || (picture && picture->data != expectedPicture->data))
            return fail(Status::UnreadTags, "a save would not keep its cover: it would read back "
                                                + pictureText(picture) + " in place of " + pictureText(expectedPicture)
                                                + ". Nothing was written; set the cover again here (or remove it) "
                                                  "and save again");
        const std::optional<AudioShape> after = audioShape(check.ref->file());
        if (before && (!after || !sameAudio(*before, *after)))
            return fail(Status::SaveFailed, "cannot save " + target + ": its audio would read otherwise after a save ("
                                                + audioText(before) + " now, " + audioText(after)
                                                + " after). Nothing was written; its tags can be edited here "
                                                  "once an audio program has rewritten the file whole");
    }
    {
        // The audio bytes themselves: a save moves them, never changes them.
        Descriptor saved(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
        if (!saved.valid())
            return fail(Status::SaveFailed, "cannot read back " + copy + ": " + errorText(errno));
        if (const auto ranges = audioRanges(in.get(), m_container)) {
            const auto savedRanges = audioRanges(saved.get(), m_container);
            if (!savedRanges || !sameAudioBytes(in.get(), *ranges, saved.get(), *savedRanges))
                return fail(Status::SaveFailed, "cannot save " + target + ": a save of its tags would change its "
                                                    "audio bytes. Nothing was written; its tags can be edited here "
                                                    "once an audio program has rewritten the file whole");
        }
        // The values of an ID3v1 tag that the tags the user sees lack (or
        // hold otherwise) are overwritten by a save: kept only where the
        // user changed them.
        if (m_container == Container::Mpeg) {
            if (const auto lost = lostId3v1Fields(in.get(), saved.get(), m_changedKeys); !lost.empty())
                return fail(Status::UnreadTags, "cannot save " + target + ": " + id3v1Overwritten(lost));
        }
    }
    if (trial) {
        reopen();
        return {Status::Ok, {}, difference.droppedFrames};
    }
    // The last look before the file is replaced.
    if (::stat(target.c_str(), &info) != 0 || !(identityOf(info) == m_identity))
        return fail(Status::Changed, changed);
    if (::rename(copy.c_str(), target.c_str()) != 0)
        return fail(Status::SaveFailed, "cannot replace " + target + ": " + errorText(errno));
    {
        Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (dir.valid())
            ::fsync(dir.get());
    }
    // Should TagLib no longer read it, later requests answer InvalidFile.
    reopen();
    return {Status::Ok, {}, difference.droppedFrames};
}

} // namespace tags::helper
