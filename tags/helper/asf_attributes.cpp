#include "tags/helper/asf_attributes.h"

#include "tags/helper/byte_reading.h"
#include "tags/helper/tag_text.h"

#include <taglib/asffile.h>

#include <algorithm>
#include <array>
#include <optional>

namespace tags::helper {
namespace {

using namespace bytes;

// Where TagLib's save puts each value of a WMA attribute and in which
// order a read finds them: the first value that the extended content
// description object takes (short, no GUID, of no language or stream) goes
// there, the first of a stream (short, no GUID, no language) into the
// metadata object, every other into the metadata library object; a read
// takes the objects in the order of the file (the last two inside the
// header extension object). A save appends the objects a file lacks: the
// description, then the header extension, then inside it the metadata and
// the library object.
struct AsfObjectOrder {
    // Rank of the description, metadata and library object in a read.
    std::array<int, 3> rank{0, 1, 2};

    static AsfObjectOrder of(int fd)
    {
        static const Bytes extension("\xb5\x03\xbf\x5f\x2e\xa9\xcf\x11\x8e\xe3\x00\xc0\x0c\x20\x53\x65", 16);
        static const Bytes description("\x40\xa4\xd0\xd2\x07\xe3\xd2\x11\x97\xf0\x00\xa0\xc9\x5e\xa8\x50", 16);
        static const Bytes metadata("\xea\xcb\xf8\xc5\xaf\x5b\x77\x48\x84\x67\xaa\x8c\x44\xfa\x4c\xca", 16);
        static const Bytes library("\x94\x1c\x23\x44\x98\x94\xd1\x49\xa1\x41\x1d\x13\x4e\x45\x70\x54", 16);
        AsfObjectOrder order;
        const Bytes header = readAt(fd, 0, 30);
        if (header.size() < 30)
            return order;
        const std::uint64_t end = std::min<std::uint64_t>(le64(header, 16), sizeOf(fd));
        int descriptionAt = -1;
        int extensionAt = -1;
        int metadataAt = -1;
        int libraryAt = -1;
        std::uint64_t at = 30;
        int index = 0;
        for (; at + 24 <= end; ++index) {
            const Bytes object = readAt(fd, at, 24);
            const std::uint64_t size = object.size() < 24 ? 0 : le64(object, 16);
            if (size < 24)
                break;
            if (object.compare(0, 16, description) == 0 && descriptionAt < 0)
                descriptionAt = index;
            if (object.compare(0, 16, extension) == 0 && extensionAt < 0) {
                extensionAt = index;
                // Its objects follow its own 46 bytes.
                const std::uint64_t innerEnd = std::min(at + size, end);
                std::uint64_t inner = at + 46;
                for (int innerIndex = 0; inner + 24 <= innerEnd; ++innerIndex) {
                    const Bytes child = readAt(fd, inner, 24);
                    const std::uint64_t childSize = child.size() < 24 ? 0 : le64(child, 16);
                    if (childSize < 24)
                        break;
                    if (child.compare(0, 16, metadata) == 0 && metadataAt < 0)
                        metadataAt = innerIndex;
                    if (child.compare(0, 16, library) == 0 && libraryAt < 0)
                        libraryAt = innerIndex;
                    inner += childSize;
                }
            }
            at += size;
        }
        if (descriptionAt < 0)
            descriptionAt = index++;
        if (extensionAt < 0)
            extensionAt = index++;
        int innerCount = std::max(metadataAt, libraryAt) + 1;
        if (metadataAt < 0)
            metadataAt = innerCount++;
        if (libraryAt < 0)
            libraryAt = innerCount++;
        order.rank = {descriptionAt * 1000, extensionAt * 1000 + metadataAt, extensionAt * 1000 + libraryAt};
        return order;
    }

    // The order in which a read finds the values a save writes in that
    // order: indices into values.
    std::vector<std::size_t> readBack(const std::vector<const TagLib::ASF::Attribute *> &values) const
    {
        std::vector<std::pair<int, std::size_t>> placed;
        bool described = false;
        bool streamed = false;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const TagLib::ASF::Attribute &value = *values[i];
            const bool small = value.dataSize() <= 65535 && value.type() != TagLib::ASF::Attribute::GuidType
                && value.language() == 0;
            int object = 2;
            if (!described && small && value.stream() == 0) {
                object = 0;
                described = true;
            } else if (!streamed && small && value.stream() != 0) {
                object = 1;
                streamed = true;
            }
            placed.emplace_back(rank[std::size_t(object)], i);
        }
        std::stable_sort(placed.begin(), placed.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        std::vector<std::size_t> order;
        for (const auto &[rankOf, i] : placed)
            order.push_back(i);
        return order;
    }

    // The order to write values in so that a read finds them as they are,
    // if there is one: how far to rotate them to the right.
    std::optional<std::size_t> written(const TagLib::ASF::AttributeList &values) const
    {
        const std::vector<const TagLib::ASF::Attribute *> shown = [&values] {
            std::vector<const TagLib::ASF::Attribute *> list;
            for (const auto &value : values)
                list.push_back(&value);
            return list;
        }();
        for (std::size_t shift = 0; shift < shown.size(); ++shift) {
            // Rotated right by shift.
            std::vector<const TagLib::ASF::Attribute *> candidate;
            for (std::size_t i = 0; i < shown.size(); ++i)
                candidate.push_back(shown[(i + shown.size() - shift) % shown.size()]);
            const auto order = readBack(candidate);
            bool same = true;
            for (std::size_t i = 0; i < order.size() && same; ++i)
                same = candidate[order[i]] == shown[i];
            if (same)
                return shift;
        }
        return std::nullopt;
    }
};

} // namespace

HeldAttributeOrder::HeldAttributeOrder(TagLib::File *file, int fd)
{
    auto *asf = dynamic_cast<TagLib::ASF::File *>(file);
    if (!asf || !asf->tag())
        return;
    const AsfObjectOrder order = AsfObjectOrder::of(fd);
    std::vector<std::pair<TagLib::String, TagLib::ASF::AttributeList>> rewritten;
    for (const auto &[name, values] : asf->tag()->attributeListMap()) {
        if (values.size() < 2)
            continue;
        const auto shift = order.written(values);
        if (!shift || *shift == 0)
            continue;
        TagLib::ASF::AttributeList written;
        for (std::size_t i = 0; i < values.size(); ++i)
            written.append(values[(i + values.size() - *shift) % values.size()]);
        m_held.emplace_back(name, values);
        rewritten.emplace_back(name, written);
    }
    for (const auto &[name, values] : rewritten)
        asf->tag()->setAttribute(name, values);
    m_tag = asf->tag();
}

HeldAttributeOrder::~HeldAttributeOrder()
{
    for (const auto &[name, values] : m_held)
        m_tag->setAttribute(name, values);
}

std::string reorderedAttributes(TagLib::File *file, int fd)
{
    auto *asf = dynamic_cast<TagLib::ASF::File *>(file);
    if (!asf || !asf->tag())
        return {};
    const AsfObjectOrder order = AsfObjectOrder::of(fd);
    std::vector<std::string> names;
    for (const auto &[name, attributes] : asf->tag()->attributeListMap()) {
        if (attributes.size() >= 2 && !order.written(attributes))
            names.push_back(utf8(name) + " (" + std::to_string(attributes.size()) + " values)");
    }
    if (names.empty())
        return {};
    std::string list;
    for (const auto &name : names)
        list += (list.empty() ? "" : ", ") + name;
    return "its attributes " + list
        + " hold several values stored in a way that every save would reorder (TagLib writes them back in other "
          "places than they are read from)";
}

} // namespace tags::helper
