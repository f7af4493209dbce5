#pragma once

#include "platform/address.h"

namespace player {

// The address classifier as the player uses it. On this platform a
// back-slash in a local path ("/music/AC\DC.mp3") is part of a file name, so
// local paths and "file:" addresses keep their back-slashes; anything else is
// classified by platform::classifyAddress.
platform::ClassifiedAddress classifyPlayerAddress(const QString &text);

} // namespace player
