#include "window/launch_arguments.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

QString unquoted(const QString &argument)
{
    QString text = argument.trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    return text;
}

bool hasScheme(const QString &text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return scheme.match(text).hasMatch();
}

QString absolute(const QString &argument, const QDir &workingDirectory)
{
    const QString text = unquoted(argument);
    if (text.isEmpty() || text.startsWith(u'/'))
        return argument;
    // An existing relative path wins over an address reading of it ("a:b.mp3").
    const QString path = QDir::cleanPath(workingDirectory.absoluteFilePath(text));
    if (QFileInfo::exists(path) || !hasScheme(text))
        return path;
    return argument;
}

} // namespace

QStringList absoluteLaunchArguments(const QStringList &arguments, const QString &workingDirectory)
{
    const QDir directory(workingDirectory);
    QStringList result;
    result.reserve(arguments.size());
    for (const QString &argument : arguments)
        result.append(absolute(argument, directory));
    return result;
}

namespace {

bool isUtf8(const QByteArray &bytes)
{
    // Invalid and cut-off sequences come back as other bytes.
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

// Percent-escapes every byte outside the unreserved set and "/".
QString fileAddress(const QByteArray &path)
{
    static const char hex[] = "0123456789ABCDEF";
    QString text = QStringLiteral("file://");
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == '-' || byte == '.' || byte == '_' || byte == '~' || byte == '/') {
            text += QLatin1Char(c);
        } else {
            text += QLatin1Char('%');
            text += QLatin1Char(hex[byte >> 4]);
            text += QLatin1Char(hex[byte & 15]);
        }
    }
    return text;
}

} // namespace

QStringList launchArgumentsFromBytes(const QList<QByteArray> &arguments, const QByteArray &workingDirectory)
{
    QStringList result;
    result.reserve(arguments.size());
    for (const QByteArray &argument : arguments) {
        if (isUtf8(argument)) {
            result.append(QString::fromUtf8(argument));
            continue;
        }
        QByteArray path = argument;
        if (!path.startsWith('/'))
            path = workingDirectory + '/' + path;
        struct stat info {};
        if (::stat(path.constData(), &info) == 0)
            result.append(fileAddress(path));
        else
            result.append(QString::fromUtf8(argument));
    }
    return result;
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
    for (const QChar c : text) {
        if (c.unicode() > 0x7f)
            return false;
    }
    return !isUtf8(rawFileAddressPath(text));
}
