#include "platform/local_time.h"

#include <QFileInfo>
#include <QtGlobal>

#include <ctime>

namespace platform {

bool pinLocalTimeZone()
{
    static const char systemZone[] = "/etc/localtime";
    if (qEnvironmentVariableIsSet("TZ") || !QFileInfo::exists(QString::fromLatin1(systemZone)))
        return false;
    // The leading colon names a zone file, as the system default does.
    qputenv("TZ", QByteArray(":") + systemZone);
    ::tzset();
    return true;
}

} // namespace platform
