#pragma once

// A WMA file's attributes in a save: the order in which TagLib writes the
// values of an attribute of several values, and reads them back.

#include <taglib/asftag.h>

#include <string>
#include <utility>
#include <vector>

namespace TagLib {
class File;
class PropertyMap;
namespace ID3v2 {
class Frame;
class Tag;
} // namespace ID3v2
} // namespace TagLib

namespace tags::helper {

// TagLib writes the first value of a WMA attribute of several values into
// the extended content description object and the others into the metadata
// library object, and reads the objects in the order of the file: where the
// header extension (which holds the library) comes first, every save would
// move the first value to the end (a genre, a composer, the cover among
// several pictures). While a save writes the file (fd, as it was read), the
// values of such an attribute are put in the order that reads back as they
// are shown.
class HeldAttributeOrder
{
public:
    HeldAttributeOrder(TagLib::File *file, int fd);
    // Puts the values back in their order.
    ~HeldAttributeOrder();
    HeldAttributeOrder(const HeldAttributeOrder &) = delete;
    HeldAttributeOrder &operator=(const HeldAttributeOrder &) = delete;

private:
    TagLib::ASF::Tag *m_tag = nullptr;
    std::vector<std::pair<TagLib::String, TagLib::ASF::AttributeList>> m_held;
};

// Why a save of the WMA file (open as fd) would change values it holds
// whatever the changes: attributes of several values that no order of
// writing brings back in the order they are read (see HeldAttributeOrder:
// values of several kinds that TagLib puts into objects read in another
// order); empty when there are none.
std::string reorderedAttributes(TagLib::File *file, int fd);

} // namespace tags::helper
