// sonarell-tag-helper: runs TagLib on behalf of the player, so that a file
// that hangs or crashes the tag parser takes down only this process.
//
// Reads request frames from standard input and writes one reply frame per
// request to standard output, in order (see tags/helper_protocol.h). Exits
// when its input ends; dies with its parent.

#include "tags/helper/pictures.h"
#include "tags/helper/safe_save.h"
#include "tags/helper/unkept_tags.h"
#include "tags/helper_protocol.h"

#include <taglib/aifffile.h>
#include <taglib/fileref.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/wavfile.h>
#include <taglib/tfile.h>
#include <taglib/tpropertymap.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace tags::helper;

std::string fromTagLib(const TagLib::String &s) { return s.to8Bit(true); }

// Digits only, at least one.
bool isNumber(const std::string &s, std::size_t from = 0, std::size_t to = std::string::npos)
{
    to = std::min(to, s.size());
    if (from >= to)
        return false;
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// "3" or "3/12".
bool isPosition(const std::string &s)
{
    const auto slash = s.find('/');
    return slash == std::string::npos ? isNumber(s) : isNumber(s, 0, slash) && isNumber(s, slash + 1);
}

// An ID3v2 time stamp: yyyy, yyyy-MM, yyyy-MM-dd, yyyy-MM-ddTHH, ... :mm, :ss.
bool isTimestamp(const std::string &s)
{
    static const char pattern[] = "dddd-dd-ddTdd:dd:dd";
    const std::size_t lengths[] = {4, 7, 10, 13, 16, 19};
    if (std::find(std::begin(lengths), std::end(lengths), s.size()) == std::end(lengths))
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (pattern[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != pattern[i])
            return false;
    }
    return true;
}

// Whether the file's tag stores the value of that key as given: ID3v2 and
// MP4 keep numbers and dates in fixed forms and silently drop (or store as
// 0) a value of another form.
bool formatHolds(TagLib::File *file, const std::string &key, const std::string &text)
{
    // Blanks around the value are the reader's to trim.
    const auto first = text.find_first_not_of(" \t");
    const std::string value = first == std::string::npos ? std::string()
                                                         : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    const bool id3 = dynamic_cast<TagLib::MPEG::File *>(file) || dynamic_cast<TagLib::RIFF::WAV::File *>(file)
        || dynamic_cast<TagLib::RIFF::AIFF::File *>(file);
    const bool mp4 = dynamic_cast<TagLib::MP4::File *>(file) != nullptr;
    if ((id3 || mp4) && (key == "TRACKNUMBER" || key == "DISCNUMBER"))
        return isPosition(value);
    if (mp4 && (key == "BPM" || key == "MOVEMENTNUMBER" || key == "MOVEMENTCOUNT"))
        return isNumber(value);
    if (id3 && (key == "DATE" || key == "ORIGINALDATE" || key == "RELEASEDATE" || key == "ENCODINGTIME"
                || key == "TAGGINGDATE"))
        return isTimestamp(value);
    return true;
}

std::string reply(Status status) { return Encoder().u8(std::uint8_t(status)).finish(); }
std::string reply(Status status, const std::string &message)
{
    return Encoder().u8(std::uint8_t(status)).bytes(message).finish();
}

class Helper
{
public:
    std::string handle(const std::string &payload)
    {
        Decoder in(payload);
        const auto op = Op(in.u8());
        const auto handle = in.u32();
        if (!in.ok())
            return reply(Status::BadRequest, "truncated request");

        if (op == Op::Open) {
            const auto path = in.bytes();
            if (!in.ok() || !in.atEnd())
                return reply(Status::BadRequest, "malformed open request");
            auto file = OpenFile::open(path);
            const bool valid = file != nullptr;
            // A file that does not open stays known, so that every later
            // request for it answers InvalidFile.
            m_files[handle] = std::move(file);
            return reply(valid ? Status::Ok : Status::InvalidFile);
        }
        if (op == Op::Read)
            return read(in);

        const auto it = m_files.find(handle);
        if (it == m_files.end())
            return reply(Status::BadRequest, "unknown file handle");
        if (op == Op::Close) {
            const bool valid = it->second != nullptr && it->second->valid();
            m_files.erase(it);
            return reply(valid ? Status::Ok : Status::InvalidFile);
        }
        if (!it->second || !it->second->valid())
            return reply(Status::InvalidFile);
        TagLib::File *file = it->second->file();

        switch (op) {
        case Op::GetProperties: {
            Encoder out;
            out.u8(std::uint8_t(Status::Ok));
            encodeProperties(out, file);
            return out.finish();
        }
        case Op::SetProperty:
        case Op::RemoveProperty: {
            const auto key = in.bytes();
            const auto values = op == Op::SetProperty ? in.list() : StringList{};
            if (!in.ok() || !in.atEnd() || key.empty())
                return reply(Status::BadRequest, "malformed property request");
            // A value the format would drop or change into another one is
            // refused before anything changes.
            for (const auto &value : values) {
                if (!formatHolds(file, key, value))
                    return reply(Status::PropertyRefused, key);
            }
            if (!it->second->setProperty(key, values))
                return reply(Status::PropertyRefused, key);
            return reply(Status::Ok);
        }
        case Op::GetCover: {
            const auto picture = firstPicture(file);
            Encoder out;
            out.u8(std::uint8_t(Status::Ok)).u8(picture ? 1 : 0);
            if (picture)
                out.picture(*picture);
            return out.finish();
        }
        case Op::SetCover: {
            const auto picture = in.picture();
            if (!in.ok() || !in.atEnd())
                return reply(Status::BadRequest, "malformed cover request");
            if (const auto refused = it->second->setCover(picture))
                return refused->empty() ? reply(Status::CoverRefused) : reply(Status::CoverRefused, *refused);
            return reply(Status::Ok);
        }
        case Op::SaveCover: {
            const auto target = in.bytes();
            if (!in.ok() || !in.atEnd() || target.empty())
                return reply(Status::BadRequest, "malformed cover request");
            const auto picture = firstPicture(file);
            if (!picture || picture->data.empty())
                return Encoder().u8(std::uint8_t(Status::Ok)).u8(0).finish();
            const auto error = writeFileSafely(target, picture->data);
            if (!error.empty())
                return reply(Status::IoError, error);
            return Encoder().u8(std::uint8_t(Status::Ok)).u8(1).finish();
        }
        case Op::RemoveCover:
            if (!removePictures(file))
                return reply(Status::CoverNotRemoved);
            it->second->noteChanged("PICTURE");
            return reply(Status::Ok);
        case Op::CheckSave: {
            const auto checked = it->second->check();
            if (checked.status != Status::Ok)
                return reply(checked.status, checked.message);
            return Encoder().u8(std::uint8_t(Status::Ok)).u8(std::uint8_t(checked.scope)).bytes(checked.message).finish();
        }
        case Op::Save: {
            // Answered only once the new content is on the disk in place of
            // the old; a process killed before that leaves the file as it was.
            const auto saved = it->second->save();
            if (saved.status != Status::Ok)
                return reply(saved.status, saved.message);
            return Encoder().u8(std::uint8_t(Status::Ok)).list(saved.droppedFrames).finish();
        }
        default:
            return reply(Status::BadRequest, "unknown request");
        }
    }

private:
    // The file at path, or none when TagLib cannot read it.
    static std::unique_ptr<TagLib::FileRef> open(const std::string &path)
    {
        auto ref = std::make_unique<TagLib::FileRef>(path.c_str(), false);
        if (ref->isNull())
            return nullptr;
        // TagLib takes any file named .mp3 as MPEG; one without a single
        // MPEG frame is not audio.
        if (auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(ref->file()); mpeg && mpeg->firstFrameOffset() < 0)
            return nullptr;
        mergeSplitValues(ref->file());
        return ref;
    }

    static void encodeProperties(Encoder &out, TagLib::File *file)
    {
        const auto properties = file->properties();
        std::uint32_t count = 0;
        for (const auto &[key, values] : properties)
            count += !key.isEmpty() && !values.isEmpty() ? 1 : 0;
        out.u32(count);
        for (const auto &[key, values] : properties) {
            if (key.isEmpty() || values.isEmpty())
                continue;
            out.bytes(fromTagLib(key)).u32(std::uint32_t(values.size()));
            for (const auto &v : values)
                out.bytes(fromTagLib(v));
        }
    }

    // Open, properties, cover file and close in one go.
    static std::string read(Decoder &in)
    {
        const auto path = in.bytes();
        const bool withCover = in.u8() != 0;
        const auto target = withCover ? in.bytes() : std::string();
        if (!in.ok() || !in.atEnd() || (withCover && target.empty()))
            return reply(Status::BadRequest, "malformed read request");
        // A file the system does not let us open (no permission, a failing
        // disk, gone meanwhile) says nothing about its tags.
        if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY); fd >= 0)
            ::close(fd);
        else
            return reply(Status::Unreadable, std::strerror(errno));
        const auto ref = open(path);
        if (!ref)
            return reply(Status::InvalidFile);
        Encoder out;
        out.u8(std::uint8_t(Status::Ok));
        encodeProperties(out, ref->file());
        if (!withCover)
            return out.u8(std::uint8_t(CoverResult::None)).finish();
        const auto picture = firstPicture(ref->file());
        if (!picture || picture->data.empty())
            return out.u8(std::uint8_t(CoverResult::None)).finish();
        const auto error = writeFileSafely(target, picture->data);
        if (!error.empty())
            return out.u8(std::uint8_t(CoverResult::Failed)).bytes(error).finish();
        return out.u8(std::uint8_t(CoverResult::Written)).finish();
    }

    std::map<std::uint32_t, std::unique_ptr<OpenFile>> m_files;
};

bool writeAll(int fd, const std::string &data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const auto n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

} // namespace

int main()
{
    // Never outlive the player, even when stuck in a read.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == 1)
        return 0;
    std::signal(SIGPIPE, SIG_IGN);

    Helper helper;
    FrameReader frames;
    std::string out;
    std::string buffer(64 * 1024, '\0');
    for (;;) {
        const auto n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0 ? 0 : 1;
        frames.append(buffer.data(), std::size_t(n));
        // Each reply goes out as soon as it is ready: a request queued
        // behind a slow one must not wait for it to be answered, and the
        // reader's clock for the next request starts when this reply arrives.
        while (auto payload = frames.next()) {
            try {
                out = helper.handle(*payload);
            } catch (const std::exception &e) {
                out = reply(Status::IoError, e.what());
            } catch (...) {
                out = reply(Status::IoError, "unknown failure");
            }
            if (!writeAll(STDOUT_FILENO, out))
                return 1;
        }
        if (frames.broken())
            return 2;
    }
}
