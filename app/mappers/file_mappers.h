#pragma once

#include "app/models/playable.h"

#include <QString>

namespace FileMappers {

// A playable for a local file that is not looked up in the library: the
// normalised path as uri, the base name (with extension) as title.
Playable toPlayable(const QString &path);

} // namespace FileMappers
