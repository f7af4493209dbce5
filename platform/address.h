#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace platform {

// The longest text taken as a file, folder or address to play (from the
// command line, a later launch, the bus or the window). Longer texts are
// refused with an error: no real path or stream address comes near it.
inline constexpr qsizetype kMaximumAddressLength = 8192;

// What a text given as a file, folder or address names.
enum class AddressKind { File, Folder, Network, Other };

struct ClassifiedAddress
{
    AddressKind kind = AddressKind::Other;
    QString path;        // local files and folders: the absolute local path
    QUrl url;            // network addresses: the parsed address
    QByteArray localPath; // local files and folders: the path's very bytes
    bool isLocal() const { return kind == AddressKind::File || kind == AddressKind::Folder; }
    // Local: the path's bytes are not UTF-8 (a name written in another
    // encoding), so path holds them only approximately.
    bool isRaw() const;
    // Local: the text that names exactly what the bytes name: the path, or
    // when it is raw, a "file:" address of its bytes (fileAddressOfBytes).
    QString exactText() const;
};

// Trims the text, strips one pair of surrounding quotes and turns
// back-slashes into slashes. FTP, HTTP, HTTPS, NFS, RTMP, RTSP, SFTP and SMB
// addresses (any case) are network addresses; a "file:" address names the
// local path it encodes (its escapes may carry bytes that are not UTF-8);
// an absolute path is local; a local path whose base name contains a dot is
// a file, otherwise a folder; anything else is Other.
ClassifiedAddress classifyAddress(const QString &text);

// What the text names on this machine: an absolute path that exists as
// given (a back-slash may be part of a file name) is what the file system
// says; otherwise classifyAddress, whose local kind an existing file or
// folder (found by its bytes) overrides. Used for every request to play,
// files and folders alike.
ClassifiedAddress locateAddress(const QString &text);

// What a local path (bytes) names on the file system, links followed.
enum class LocalEntry { Missing, File, Folder, Other };
LocalEntry localEntry(const QByteArray &path);

// Whether the scheme is one of the network schemes above (any case).
bool isNetworkScheme(const QString &scheme);

// Whether the bytes are UTF-8 (invalid and cut-off sequences are not).
bool isUtf8(const QByteArray &bytes);
// A "file://" address of a local path's bytes: every byte outside the
// unreserved set and "/" escaped, so any name survives as plain text.
QString fileAddressOfBytes(const QByteArray &path);
// The text that names a local path exactly: the path when its bytes are
// UTF-8, else fileAddressOfBytes.
QString exactLocalText(const QByteArray &path);
// Whether text is a "file:" address whose escaped bytes are not UTF-8: a
// name only the bytes can reach.
bool isRawFileAddress(const QString &text);
// The local path bytes of a "file:" address (its escapes decoded).
QByteArray rawFileAddressPath(const QString &text);

} // namespace platform
