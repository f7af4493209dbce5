#include "player/native/c_text.h"

#include <cstring>
#include <stdexcept>

namespace player {

namespace {

// windows-1252 for the bytes 0x80 to 0x9F; the five unassigned bytes map to
// the control characters of the same value. 0xA0 to 0xFF are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QChar windows1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return QChar(kWindows1252High[byte - 0x80]);
    return QChar(char16_t(byte));
}

} // namespace

QString toText(const char *text)
{
    if (!text)
        throw std::invalid_argument("toText is not allowed on a null pointer");
    const qsizetype length = qsizetype(std::strlen(text));
    const QString decoded = QString::fromUtf8(text, length);
    if (!decoded.contains(QChar::ReplacementCharacter))
        return decoded;
    // The repair applies only when every byte became exactly one code unit.
    if (decoded.size() != length)
        return decoded;
    QString repaired = decoded;
    for (qsizetype j = 0; j < length; ++j) {
        const auto byte = static_cast<unsigned char>(text[j]);
        if (repaired.at(j) == QChar::ReplacementCharacter && byte >= 32)
            repaired[j] = windows1252(byte);
    }
    return repaired;
}

QString secondsText(std::chrono::microseconds duration, int decimals)
{
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
    return QString::number(double(ms) / 1000.0, 'f', decimals);
}

} // namespace player
