/*
 * Sorts a given text into a network address, a local file or folder, or neither, and keeps a local
 * path both as text and as bytes. classifyAddress decides from the text alone; locateAddress asks
 * the file system before and after it, so that what exists wins over what the spelling suggests.
 * Paths whose bytes are not UTF-8 travel as percent-escaped file addresses, which the functions at
 * the end write and read back.
 */
#include "platform/address.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace platform {

namespace {

// "scheme:" as RFC 3986 spells a scheme.
QString schemeOf(const QString &text)
{
    // A drive letter matches too: "C:/a.mp3" has the scheme "C", which is neither network nor
    // file, so classifyAddress gives Other.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString unquoted(const QString &input)
{
    // The given text itself when there is nothing to trim or unquote (a
    // copy otherwise; so it is read without detaching): the addresses of a
    // long queue then share their texts.
    const bool padded = !input.isEmpty() && (input.front().isSpace() || input.back().isSpace());
    QString text = padded ? input.trimmed() : input;
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    // The length test keeps a lone quote from counting as both ends of a pair. Trimming came
    // first, so blanks inside the quotes stay part of the name.
    if (text.size() >= 2 && (first == u'"' || first == u'\'') && text.at(text.size() - 1) == first)
        text = text.mid(1, text.size() - 2);
    return text;
}

ClassifiedAddress local(const QString &path, const QByteArray &bytes)
{
    ClassifiedAddress result;
    // A trailing slash leaves an empty base name, hence a folder. Only the last part counts:
    // "/Vol.1/song" is guessed a folder, "/Vol.1" a file until locateAddress looks.
    const QString baseName = path.mid(path.lastIndexOf(u'/') + 1);
    result.kind = baseName.contains(u'.') ? AddressKind::File : AddressKind::Folder;
    result.path = path;
    result.localPath = bytes;
    return result;
}

} // namespace

bool ClassifiedAddress::isRaw() const
{
    return isLocal() && !isUtf8(localPath);
}

QString ClassifiedAddress::exactText() const
{
    return isRaw() ? fileAddressOfBytes(localPath) : path;
}

bool isNetworkScheme(const QString &scheme)
{
    static const QStringList schemes = {
        QStringLiteral("ftp"), QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("nfs"),
        QStringLiteral("rtmp"), QStringLiteral("rtsp"), QStringLiteral("sftp"), QStringLiteral("smb"),
    };
    return schemes.contains(scheme.toLower());
}

ClassifiedAddress classifyAddress(const QString &input)
{
    QString text = unquoted(input);
    if (text.contains(u'\\'))
        text.replace(u'\\', u'/');

    const QString scheme = schemeOf(text);
    if (!scheme.isEmpty() && isNetworkScheme(scheme)) {
        const QUrl url(text);
        if (!url.isValid())
            return {};
        ClassifiedAddress result;
        result.kind = AddressKind::Network;
        result.url = url;
        return result;
    }
    if (scheme.compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        // QUrl only knows the lower-case scheme.
        QUrl url(QStringLiteral("file") + text.mid(scheme.size()));
        if (!url.isValid())
            return {};
        // A file address names a path on this machine only.
        const QString host = url.host();
        if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
            return {};
        url.setHost({});
        const QString path = url.toLocalFile();
        if (!path.startsWith(u'/'))
            return {};
        // The escapes as written: they may carry bytes that are not UTF-8,
        // which the decoded path holds only as replacement characters.
        return local(path, QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    }
    if (text.startsWith(u'/'))
        return local(text, QFile::encodeName(text));
    return {};
}

LocalEntry localEntry(const QByteArray &path)
{
    struct stat info {};
    // Any failure of stat counts as Missing, so a dangling link or a folder that may not be
    // searched looks the same as an absent path.
    if (path.isEmpty() || ::stat(path.constData(), &info) != 0)
        return LocalEntry::Missing;
    if (S_ISREG(info.st_mode))
        return LocalEntry::File;
    if (S_ISDIR(info.st_mode))
        return LocalEntry::Folder;
    return LocalEntry::Other;
}

ClassifiedAddress locateAddress(const QString &text)
{
    // As given first: "AC\DC.mp3" is a file name, not a path of two parts.
    const QString given = unquoted(text);
    if (given.startsWith(u'/')) {
        const QByteArray bytes = QFile::encodeName(given);
        const LocalEntry entry = localEntry(bytes);
        // Devices, sockets and missing paths go on to classifyAddress, which reads back-slashes as
        // separators.
        if (entry == LocalEntry::File || entry == LocalEntry::Folder) {
            ClassifiedAddress result = local(given, bytes);
            result.kind = entry == LocalEntry::Folder ? AddressKind::Folder : AddressKind::File;
            return result;
        }
    }
    // Takes the original text, not the unquoted one: classifyAddress strips a pair of quotes
    // itself, and a second pair would be lost.
    ClassifiedAddress address = classifyAddress(text);
    if (address.isLocal()) {
        // Looked up by bytes, since path may hold replacement characters that name no entry on
        // disk.
        switch (localEntry(address.localPath)) {
        case LocalEntry::File:
            address.kind = AddressKind::File;
            break;
        case LocalEntry::Folder:
            address.kind = AddressKind::Folder;
            break;
        case LocalEntry::Missing:
        case LocalEntry::Other:
            break; // the kind the text suggests
        }
    }
    return address;
}

bool isUtf8(const QByteArray &bytes)
{
    // Invalid and cut-off sequences come back as other bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

QString fileAddressOfBytes(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QString text = QStringLiteral("file://");
    for (const char c : path) {
        // Plain char may be signed; a negative value would index before the start of hex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            text += QLatin1Char(c);
        } else {
            text += QLatin1Char('%');
            // Byte 0xE9 gives hex[14] and hex[9], so "%E9". A literal "%" becomes "%25", which
            // keeps the decoding unambiguous.
            text += QLatin1Char(hex[byte >> 4]);
            text += QLatin1Char(hex[byte & 15]);
        }
    }
    return text;
}

QString exactLocalText(const QByteArray &path)
{
    return isUtf8(path) ? QString::fromUtf8(path) : fileAddressOfBytes(path);
}

QByteArray rawFileAddressPath(const QString &text)
{
    if (!text.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        return {};
    return QByteArray::fromPercentEncoding(text.mid(7).toLatin1());
}

bool isRawFileAddress(const QString &text)
{
    if (!text.startsWith(QLatin1String("file:///"), Qt::CaseInsensitive) || !text.contains(u'%'))
        return false;
    // A plain "é" would turn into the single byte 0xE9 in toLatin1 and make an ordinary address
    // look raw, so only ASCII texts get as far as decoding.
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return !isUtf8(rawFileAddressPath(text));
}

} // namespace platform
