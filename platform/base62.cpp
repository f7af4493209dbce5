#include "platform/base62.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace platform {

namespace {

constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The number is worked on in 32-bit limbs, five base-62 digits at a time:
// 62^5 is the largest power of 62 below 2^32. That keeps the conversion's
// quadratic cost about thirty times below a byte-and-digit loop.
constexpr unsigned kDigitsPerChunk = 5;
constexpr std::uint64_t kChunkBase = 62ull * 62 * 62 * 62 * 62;

int digitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 36;
    return -1;
}

} // namespace

QString base62Encode(const QByteArray &bytes)
{
    qsizetype zeros = 0;
    while (zeros < bytes.size() && bytes[zeros] == '\0')
        ++zeros;

    // The remaining bytes as one big-endian number in 32-bit limbs, most
    // significant first.
    const qsizetype count = bytes.size() - zeros;
    std::vector<std::uint32_t> number;
    number.reserve(size_t(count / 4 + 1));
    // Zero bytes in front fill the first limb.
    const qsizetype pad = (4 - count % 4) % 4;
    std::uint32_t limb = 0;
    for (qsizetype i = 0; i < count + pad; ++i) {
        const unsigned char byte = i < pad ? 0 : static_cast<unsigned char>(bytes[zeros + i - pad]);
        limb = (limb << 8) | byte;
        if (i % 4 == 3) {
            number.push_back(limb);
            limb = 0;
        }
    }

    // Divided by 62^5 repeatedly; each remainder gives five digits, least
    // significant first.
    QString digits;
    digits.reserve(count * 137 / 100 + kDigitsPerChunk);
    qsizetype first = 0;
    while (first < qsizetype(number.size())) {
        std::uint64_t remainder = 0;
        for (qsizetype i = first; i < qsizetype(number.size()); ++i) {
            const std::uint64_t value = (remainder << 32) | number[size_t(i)];
            number[size_t(i)] = std::uint32_t(value / kChunkBase);
            remainder = value % kChunkBase;
        }
        while (first < qsizetype(number.size()) && number[size_t(first)] == 0)
            ++first;
        for (unsigned d = 0; d < kDigitsPerChunk; ++d) {
            digits.append(QLatin1Char(alphabet[remainder % 62]));
            remainder /= 62;
        }
    }
    // The last chunk's high digits may be zeros: the number has none.
    while (!digits.isEmpty() && digits.back() == u'0')
        digits.chop(1);
    std::reverse(digits.begin(), digits.end());
    return QString(zeros, u'0') + digits;
}

QByteArray base62Decode(const QString &text, bool *ok)
{
    if (ok)
        *ok = false;
    qsizetype zeros = 0;
    while (zeros < text.size() && text[zeros] == u'0')
        ++zeros;

    // Multiply-and-add into 32-bit limbs, least significant first, up to
    // five digits per step.
    std::vector<std::uint32_t> number;
    number.reserve(size_t((text.size() - zeros) * 3 / 16 + 1));
    qsizetype i = zeros;
    while (i < text.size()) {
        std::uint64_t multiplier = 1;
        std::uint64_t chunk = 0;
        for (unsigned d = 0; d < kDigitsPerChunk && i < text.size(); ++d, ++i) {
            const int digit = digitValue(text[i].unicode());
            if (digit < 0)
                return {};
            chunk = chunk * 62 + std::uint64_t(digit);
            multiplier *= 62;
        }
        std::uint64_t carry = chunk;
        for (std::uint32_t &limb : number) {
            const std::uint64_t value = std::uint64_t(limb) * multiplier + carry;
            limb = std::uint32_t(value);
            carry = value >> 32;
        }
        if (carry)
            number.push_back(std::uint32_t(carry));
    }

    QByteArray result(zeros, '\0');
    result.reserve(zeros + qsizetype(number.size()) * 4);
    bool leading = true;
    for (auto it = number.rbegin(); it != number.rend(); ++it) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            const char byte = char((*it >> shift) & 0xff);
            if (leading && byte == '\0')
                continue;
            leading = false;
            result.append(byte);
        }
    }
    if (ok)
        *ok = true;
    return result;
}

} // namespace platform
