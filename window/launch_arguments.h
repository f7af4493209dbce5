#pragma once

#include <QString>
#include <QStringList>

// The launching process's arguments, made independent of its working folder:
// a relative path becomes absolute against workingDirectory (cleaned, with
// the surrounding quotes and blanks dropped); absolute paths and addresses
// ("scheme:...") stay as given. Run by every launch before the arguments are
// used or handed to the running instance, whose working folder differs.
QStringList absoluteLaunchArguments(const QStringList &arguments, const QString &workingDirectory);
