#include "platform/base62.h"

#include <algorithm>
#include <vector>

namespace platform {

namespace {

constexpr char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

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

    // The remaining bytes as one big-endian number, divided by 62 repeatedly;
    // the remainders are the digits, least significant first.
    std::vector<unsigned char> number(bytes.begin() + zeros, bytes.end());
    QString digits;
    while (!number.empty()) {
        unsigned remainder = 0;
        std::vector<unsigned char> quotient;
        quotient.reserve(number.size());
        for (unsigned char byte : number) {
            const unsigned value = (remainder << 8) | byte;
            const unsigned q = value / 62;
            remainder = value % 62;
            if (!quotient.empty() || q != 0)
                quotient.push_back(static_cast<unsigned char>(q));
        }
        digits.append(QLatin1Char(alphabet[remainder]));
        number.swap(quotient);
    }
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

    // Multiply-and-add into a big-endian byte number.
    std::vector<unsigned char> number;
    for (qsizetype i = zeros; i < text.size(); ++i) {
        const int digit = digitValue(text[i].unicode());
        if (digit < 0)
            return {};
        unsigned carry = unsigned(digit);
        for (auto it = number.rbegin(); it != number.rend(); ++it) {
            const unsigned value = unsigned(*it) * 62 + carry;
            *it = static_cast<unsigned char>(value & 0xff);
            carry = value >> 8;
        }
        while (carry) {
            number.insert(number.begin(), static_cast<unsigned char>(carry & 0xff));
            carry >>= 8;
        }
    }
    QByteArray result(zeros, '\0');
    result.append(reinterpret_cast<const char *>(number.data()), qsizetype(number.size()));
    if (ok)
        *ok = true;
    return result;
}

} // namespace platform
