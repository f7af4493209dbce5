#pragma once

#include <QStringList>

namespace tags {

// How the tag readers treat multi-value texts. The program uses one value,
// tagReaderConfiguration().
struct TagReaderConfiguration {
    // Take the year from a "DATE" text split only between its values (at
    // ";"), not at every name separator. Off: a date written as 05/01/2010
    // yields its last part.
    bool splitDateOnlyBetweenValues = false;
    // Keep the exempt names whole when splitting name lists.
    bool keepExemptNamesWhole = true;
    // Artist names that contain a separator (a slash, a backslash or ", ")
    // and must not be split; an ordered set.
    QStringList exemptNames;

    bool operator==(const TagReaderConfiguration &) const = default;
};

// The configuration every reader, facade and pool of the program receives.
const TagReaderConfiguration &tagReaderConfiguration();

} // namespace tags
