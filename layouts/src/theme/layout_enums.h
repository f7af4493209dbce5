#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

// Enumerations of the layout toolkit. The folder browser's two are kept in the
// settings by their index in declaration order; LayoutVariant is never stored.
namespace LayoutEnums {
Q_NAMESPACE
QML_NAMED_ELEMENT(LayoutEnums)

// The layout families. Only desktop and mobile are built; tablet reaching a
// view is a programming error.
enum class LayoutVariant { desktop, tablet, mobile };
Q_ENUM_NS(LayoutVariant)

// How the folder browser lists its entries and in which order.
enum class FileExplorerViewType { list, grid };
Q_ENUM_NS(FileExplorerViewType)
enum class FileExplorerSortType { name, timestamp };
Q_ENUM_NS(FileExplorerSortType)

// Which of the two themes the application shows; system follows the desktop.
// Kept in the settings by index.
enum class ThemeMode { system, light, dark };
Q_ENUM_NS(ThemeMode)

} // namespace LayoutEnums

using LayoutEnums::FileExplorerSortType;
using LayoutEnums::FileExplorerViewType;
using LayoutEnums::LayoutVariant;
using LayoutEnums::ThemeMode;

// "LayoutVariant.desktop" and the like.
QString layoutVariantToString(LayoutVariant variant);
