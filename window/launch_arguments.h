#pragma once

#include <QString>
#include <QByteArray>
#include <QList>
#include <QStringList>

// The launching process's arguments, made independent of its working folder:
// a relative path becomes absolute against workingDirectory (cleaned, with
// the surrounding quotes and blanks dropped); absolute paths and addresses
// ("scheme:...") stay as given. Run by every launch before the arguments are
// used or handed to the running instance, whose working folder differs.
QStringList absoluteLaunchArguments(const QStringList &arguments, const QString &workingDirectory);

// The launch's arguments from the raw bytes of the command line (without the
// program name). Valid UTF-8 is taken as text. An argument that is not (a
// file name written in another encoding) and names an existing path becomes
// a "file://" address whose escapes carry the name's very bytes, so that it
// survives the hand-over and reaches the player unchanged; any other one is
// decoded with replacement characters. (platform/address classifies such an
// address, for files and folders alike.) A relative path is made absolute
// against workingDirectory (bytes).
QStringList launchArgumentsFromBytes(const QList<QByteArray> &arguments, const QByteArray &workingDirectory);
