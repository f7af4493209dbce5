#pragma once

// The message format spoken between the tag reader/writer and the helper
// process that runs TagLib. Plain C++ so the helper needs no Qt.
//
// A frame is a 32-bit little-endian payload length followed by the payload.
// Requests: op (u8), file handle (u32), then the op's arguments. The helper
// answers every request, in the order received, with a reply: status (u8)
// followed by the status' or op's data.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tags::helper {

// Largest payload either side accepts; a bigger announced frame means the
// stream is broken.
inline constexpr std::uint32_t kMaxFrameSize = 256u * 1024u * 1024u;

enum class Op : std::uint8_t {
    Open = 1,          // path (bytes)
    GetProperties,     // -> u32 count, then per entry: key, list of values
    SetProperty,       // key, list of values (empty removes)
    RemoveProperty,    // key
    GetCover,          // -> u8 present, then data, mimeType, description, pictureType
    SetCover,          // data, mimeType, description, pictureType
    SaveCover,         // target path -> u8 written
    RemoveCover,
    Save,              // -> list of the ID3v2 frames dropped as ID3v2.4 has no place for them
    Close,
    // A whole read in one request, without a file handle (send handle 0):
    // path, u8 with cover, then (with cover) the cover's target path.
    // -> the property map as GetProperties gives it, then the cover step:
    // u8 CoverResult, and with CoverResult::Failed its message.
    Read,
    // Whether a save of the open file, as it was read, would be refused:
    // tried on a copy in memory for a change of its tags and for one of its
    // cover, as a save does it. UnreadTags or UnknownLength with the reason
    // when every save would be; else Ok with a SaveScope (the saves that
    // would be refused, None when none) and the reason (empty with None).
    CheckSave,
};

// The saves a check finds refused, of a file that takes some.
enum class SaveScope : std::uint8_t {
    None = 0,
    Tags,  // a change of its tags (its cover can be changed)
    Cover, // a change of its cover (its tags can be changed)
};

enum class CoverResult : std::uint8_t {
    None = 0,    // not asked for, or the file has no picture
    Written,
    Failed,
};

enum class Status : std::uint8_t {
    Ok = 0,
    InvalidFile,      // the file could not be opened or is not a valid audio file
    SaveFailed,       // message: why the file could not be saved (it is unchanged)
    CoverRefused,     // the picture cannot be stored in this file
    PropertyRefused,  // message: the key that the tag did not take
    CoverNotRemoved,  // pictures remained after removal
    IoError,          // message: what failed (writing the cover file)
    BadRequest,       // message: malformed request or unknown handle
    Unreadable,       // message: why the system could not open the file (Read only)
    ReadOnly,         // message: the file or its folder cannot be written (it is unchanged)
    DiskFull,         // message: the disk has no room for the save (the file is unchanged)
    Changed,          // message: another program changed the file since it was opened (unchanged)
    UnreadTags,       // message: the file holds tags that are not read and a save would lose (unchanged)
    UnknownLength,    // message: the audio of the WAV or AIFF file has no recorded end (unchanged)
};

struct Picture {
    std::string data;
    std::string mimeType;
    std::string description;
    std::string pictureType;
};

using StringList = std::vector<std::string>;
using PropertyList = std::vector<std::pair<std::string, StringList>>;

class Encoder
{
public:
    Encoder() { m_buffer.resize(4); }

    Encoder &u8(std::uint8_t v) { m_buffer.push_back(char(v)); return *this; }
    Encoder &u32(std::uint32_t v)
    {
        char b[4] = {char(v & 0xff), char((v >> 8) & 0xff), char((v >> 16) & 0xff), char((v >> 24) & 0xff)};
        m_buffer.append(b, 4);
        return *this;
    }
    Encoder &bytes(std::string_view v)
    {
        u32(std::uint32_t(v.size()));
        m_buffer.append(v.data(), v.size());
        return *this;
    }
    Encoder &list(const StringList &values)
    {
        u32(std::uint32_t(values.size()));
        for (const auto &v : values)
            bytes(v);
        return *this;
    }
    Encoder &picture(const Picture &p)
    {
        return bytes(p.data).bytes(p.mimeType).bytes(p.description).bytes(p.pictureType);
    }

    // The finished frame, length prefix included.
    std::string finish()
    {
        const auto size = std::uint32_t(m_buffer.size() - 4);
        for (int i = 0; i < 4; ++i)
            m_buffer[std::size_t(i)] = char((size >> (8 * i)) & 0xff);
        return std::move(m_buffer);
    }

private:
    std::string m_buffer;
};

// Reads a payload; any read past its end marks the decoder failed and
// yields empty values.
class Decoder
{
public:
    explicit Decoder(std::string_view payload) : m_data(payload) {}

    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_data.size(); }

    std::uint8_t u8()
    {
        if (!need(1))
            return 0;
        return std::uint8_t(m_data[m_pos++]);
    }
    std::uint32_t u32()
    {
        if (!need(4))
            return 0;
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(m_data[m_pos + std::size_t(i)])) << (8 * i);
        m_pos += 4;
        return v;
    }
    std::string bytes()
    {
        const auto size = u32();
        if (!need(size))
            return {};
        std::string v(m_data.substr(m_pos, size));
        m_pos += size;
        return v;
    }
    StringList list()
    {
        const auto count = u32();
        StringList values;
        // Each entry takes at least its 4-byte length: refuse impossible counts.
        if (!m_ok || count > (m_data.size() - m_pos) / 4) {
            m_ok = m_ok && count == 0;
            return values;
        }
        values.reserve(count);
        for (std::uint32_t i = 0; i < count && m_ok; ++i)
            values.push_back(bytes());
        return values;
    }
    Picture picture()
    {
        Picture p;
        p.data = bytes();
        p.mimeType = bytes();
        p.description = bytes();
        p.pictureType = bytes();
        return p;
    }

private:
    bool need(std::size_t n)
    {
        if (!m_ok || m_data.size() - m_pos < n) {
            m_ok = false;
            return false;
        }
        return true;
    }

    std::string_view m_data;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

// Splits complete frames off the front of a receive buffer.
class FrameReader
{
public:
    void append(const char *data, std::size_t size) { m_buffer.append(data, size); }

    // The next complete payload, if any. Sets broken() when the stream
    // announces a frame larger than kMaxFrameSize.
    std::optional<std::string> next()
    {
        if (m_buffer.size() - m_pos < 4)
            return compact();
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= std::uint32_t(std::uint8_t(m_buffer[m_pos + std::size_t(i)])) << (8 * i);
        if (size > kMaxFrameSize) {
            m_broken = true;
            return std::nullopt;
        }
        if (m_buffer.size() - m_pos - 4 < size)
            return compact();
        std::string payload = m_buffer.substr(m_pos + 4, size);
        m_pos += 4 + std::size_t(size);
        return payload;
    }

    bool broken() const { return m_broken; }
    bool empty() const { return m_buffer.size() == m_pos; }

private:
    std::optional<std::string> compact()
    {
        if (m_pos > 0) {
            m_buffer.erase(0, m_pos);
            m_pos = 0;
        }
        return std::nullopt;
    }

    std::string m_buffer;
    std::size_t m_pos = 0;
    bool m_broken = false;
};

// The standard picture types, indexed by their ID3v2/FLAC/ASF type number.
inline constexpr const char *kPictureTypes[] = {
    "Other", "File Icon", "Other File Icon", "Front Cover", "Back Cover", "Leaflet Page", "Media",
    "Lead Artist", "Artist", "Conductor", "Band", "Composer", "Lyricist", "Recording Location",
    "During Recording", "During Performance", "Movie Screen Capture", "Coloured Fish", "Illustration",
    "Band Logo", "Publisher Logo",
};
inline constexpr int kPictureTypeCount = int(sizeof(kPictureTypes) / sizeof(kPictureTypes[0]));

inline int pictureTypeIndex(std::string_view text)
{
    for (int i = 0; i < kPictureTypeCount; ++i) {
        if (text == kPictureTypes[i])
            return i;
    }
    return -1;
}

inline const char *pictureTypeText(int index)
{
    return index >= 0 && index < kPictureTypeCount ? kPictureTypes[index] : kPictureTypes[0];
}

inline constexpr const char *kDefaultMimeType = "image/jpeg";
inline constexpr const char *kDefaultDescription = "Cover (front)";
inline constexpr const char *kDefaultPictureType = "Front Cover";

} // namespace tags::helper
