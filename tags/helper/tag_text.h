#pragma once

// Texts for the helper's messages about tags and their bytes, shared by the
// parts of each tag system.

#include <taglib/tstring.h>
#include <taglib/tstringlist.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tags::helper {

inline std::string utf8(const TagLib::String &text) { return text.to8Bit(true); }

inline bool allZero(const std::string &data, std::size_t from, std::size_t to)
{
    return std::all_of(data.begin() + long(from), data.begin() + long(to), [](char c) { return c == 0; });
}

inline std::string countText(std::size_t n, const char *one, const char *many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A chunk identifier (or other bytes from the file) for a message: printable
// ASCII as it is, any other byte (and the backslash) as \xNN.
inline std::string printable(const std::string &name)
{
    std::string text;
    for (char c : name) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            text += c;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(std::uint8_t(c)));
            text += escaped;
        }
    }
    return text;
}

// A name from the tags (UTF-8) for a message: control bytes (a zero that
// runs a value into a name) as \xNN, the rest as it is.
inline std::string readable(const std::string &name)
{
    std::string text;
    for (char c : name) {
        const auto byte = std::uint8_t(c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(byte));
            text += escaped;
        } else {
            text += c;
        }
    }
    return text;
}

inline bool pictureItem(const std::string &item)
{
    return item == "APIC" || item == "PIC" || item == "covr" || item == "WM/Picture"
        || item.rfind("COVER ART", 0) == 0;
}

// Values for a message: quoted, control bytes escaped, long ones cut;
// "nothing" when there are none.
inline std::string quotedValues(const TagLib::StringList &values)
{
    if (values.isEmpty())
        return "nothing";
    std::string text;
    for (const auto &value : values) {
        std::string shown;
        for (const char c : value.to8Bit(true)) {
            const auto byte = std::uint8_t(c);
            if (byte < 0x20 || byte == 0x7f) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", unsigned(byte));
                shown += escaped;
            } else {
                shown += c;
            }
        }
        if (shown.size() > 80)
            shown = shown.substr(0, 77) + "...";
        text += (text.empty() ? "\"" : "; \"") + shown + "\"";
    }
    return text;
}

} // namespace tags::helper
