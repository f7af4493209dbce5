#include "platform/address.h"

#include <QRegularExpression>

namespace platform {

namespace {

// "scheme:" as RFC 3986 spells a scheme.
QString schemeOf(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const auto match = scheme.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

ClassifiedAddress local(const QString &path)
{
    ClassifiedAddress result;
    const QString baseName = path.mid(path.lastIndexOf(u'/') + 1);
    result.kind = baseName.contains(u'.') ? AddressKind::File : AddressKind::Folder;
    result.path = path;
    return result;
}

} // namespace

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
    QString text = input.trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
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
        return local(path);
    }
    if (text.startsWith(u'/'))
        return local(text);
    return {};
}

} // namespace platform
