#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

namespace platform::json {

// The members of a JSON object text with their values as written ("150.0"
// stays "150.0", where a parsed QJsonValue holds the integer 150). A
// repeated key takes its last value. Throws JsonReadError naming `what` when
// the text is not a JSON object.
QHash<QString, QString> parseObjectMemberTexts(QByteArrayView text, QStringView what);

} // namespace platform::json
