#pragma once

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
    QString path; // local files and folders: the absolute local path
    QUrl url;     // network addresses: the parsed address
    bool isLocal() const { return kind == AddressKind::File || kind == AddressKind::Folder; }
};

// Trims the text, strips one pair of surrounding quotes and turns
// back-slashes into slashes. FTP, HTTP, HTTPS, NFS, RTMP, RTSP, SFTP and SMB
// addresses (any case) are network addresses; a "file:" address names the
// local path it encodes; an absolute path is local; a local path whose base
// name contains a dot is a file, otherwise a folder; anything else is Other.
ClassifiedAddress classifyAddress(const QString &text);

// Whether the scheme is one of the network schemes above (any case).
bool isNetworkScheme(const QString &scheme);

} // namespace platform
