/*
 * Decodes launch arguments from raw bytes and resolves relative paths in argument text, as two
 * separate passes. Each pass returns one string per argument, in the same order. Decoding leaves a
 * relative UTF-8 path relative, so the second pass is what makes that one absolute.
 */
#include "window/launch_arguments.h"

#include "platform/address.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString unquoted(const QString &argument)
{
    QString text = argument.trimmed();
    // The size check keeps a lone quote mark as it is. Blanks inside the quotes stay, since
    // trimming came first.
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
    // A missing file still resolves: from /music/a, ../b.mp3 gives /music/b.mp3. Only text with a
    // scheme stays as given.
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

QStringList launchArgumentsFromBytes(const QList<QByteArray> &arguments, const QByteArray &workingDirectory)
{
    QStringList result;
    result.reserve(arguments.size());
    for (const QByteArray &argument : arguments) {
        if (platform::isUtf8(argument)) {
            result.append(QString::fromUtf8(argument));
            continue;
        }
        // A copy, so that the fallback below decodes the argument without the working folder in
        // front.
        QByteArray path = argument;
        if (!path.startsWith('/'))
            path = workingDirectory + '/' + path;
        if (platform::localEntry(path) != platform::LocalEntry::Missing)
            result.append(platform::fileAddressOfBytes(path));
        else
            result.append(QString::fromUtf8(argument));
    }
    return result;
}
