#include "player/native/local_address.h"

#include <QRegularExpression>

namespace player {

platform::ClassifiedAddress classifyPlayerAddress(const QString &input)
{
    QString text = input.trimmed();
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = text.mid(1, text.size() - 2);
    // A "file:" address whose escapes are not UTF-8 names its file by bytes
    // that no text path holds: libmpv gets the address as it is.
    if (platform::isRawFileAddress(text))
        return {};
    if (!text.contains(u'\\'))
        return platform::classifyAddress(input);
    if (text.startsWith(u'/')) {
        platform::ClassifiedAddress result;
        const QString baseName = text.mid(text.lastIndexOf(u'/') + 1);
        result.kind = baseName.contains(u'.') ? platform::AddressKind::File : platform::AddressKind::Folder;
        result.path = text;
        return result;
    }
    static const QRegularExpression fileScheme(QStringLiteral("^file:"), QRegularExpression::CaseInsensitiveOption);
    if (fileScheme.match(text).hasMatch()) {
        // Encoded, the back-slash reaches the decoded path unchanged.
        text.replace(u'\\', QStringLiteral("%5C"));
        return platform::classifyAddress(text);
    }
    return platform::classifyAddress(input);
}

} // namespace player
