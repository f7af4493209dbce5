/*
 * Recognises JPEG and PNG pictures by their leading bytes and builds the file name for an exported
 * cover from its type.
 */
#include "app/ui/tag_editor/cover_bytes.h"

namespace coverbytes {

std::optional<QString> mimeType(const QByteArray &bytes)
{
    if (bytes.startsWith(QByteArrayLiteral("\xFF\xD8\xFF")))
        return QStringLiteral("image/jpeg");
    if (bytes.startsWith(QByteArrayLiteral("\x89PNG\r\n\x1A\n")))
        return QStringLiteral("image/png");
    return std::nullopt;
}

QString exportName(const QString &stem, const QString &mimeType)
{
    QString extension;
    // "image/svg+xml" gives "svgxml": the "+" is dropped, as a path separator or a dot would be.
    for (const QChar c : mimeType.section(u'/', -1).toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            extension.append(c);
    }
    if (extension.isEmpty())
        extension = QStringLiteral("bin");
    return stem + u'.' + extension.left(16);
}

} // namespace coverbytes
