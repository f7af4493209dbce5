/*
 * Edits an MP3's APEv2 tag by property and checks the result after a save. Item names and property
 * names differ for some fields, so two lookups over one table translate between them, and both the
 * edit and the check go through these. The check makes two passes: items outside the changed
 * properties are compared as rendered bytes, then the changed properties are compared by value.
 * Property names are matched in upper case throughout.
 */
#include "tags/helper/ape_tag.h"
#include "tags/helper/tag_text.h"

#include <taglib/apeitem.h>
#include <taglib/apetag.h>
#include <taglib/mpegfile.h>
#include <taglib/tpropertymap.h>

#include <cstdint>
#include <cstdio>

namespace tags::helper {
namespace {

// APEv2 item names that hold a property of another name, as TagLib maps
// them.
constexpr const char *kApeNames[][2] = {
    {"TRACKNUMBER", "TRACK"}, {"DATE", "YEAR"}, {"ALBUMARTIST", "ALBUM ARTIST"}, {"DISCNUMBER", "DISC"},
    {"REMIXER", "MIXARTIST"}};

// Ignores the case of the item key: "Year" gives DATE, while a key outside the table, such as
// "Title", gives TITLE.
TagLib::String apePropertyOf(const TagLib::String &itemKey)
{
    const TagLib::String upper = itemKey.upper();
    for (const auto &names : kApeNames) {
        if (upper == names[1])
            return names[0];
    }
    return upper;
}

// Compares exactly, so the property must already be in upper case, as setApeProperty makes it.
TagLib::String apeItemNameOf(const TagLib::String &property)
{
    for (const auto &names : kApeNames) {
        if (property == names[0])
            return names[1];
    }
    return property;
}

bool apeCoverItem(const TagLib::String &itemKey) { return itemKey.upper().startsWith("COVER ART ("); }

std::string apeItemText(const TagLib::APE::Item &item)
{
    if (item.type() == TagLib::APE::Item::Text)
        return quotedValues(item.values());
    return std::to_string(item.binaryData().size()) + " bytes";
}

} // namespace

TagLib::APE::Tag *heldApeTag(TagLib::File *file)
{
    // The cast gives null for other file kinds and for a null file. Passing false keeps TagLib
    // from creating a tag.
    auto *mpeg = dynamic_cast<TagLib::MPEG::File *>(file);
    return mpeg && mpeg->hasAPETag() ? mpeg->APETag(false) : nullptr;
}

bool setApeProperty(TagLib::APE::Tag *tag, const TagLib::String &key, const TagLib::StringList &values)
{
    const TagLib::String property = key.upper();
    // Keys are collected first and removed later, because removing an item inside the loop would
    // invalidate the map's iterator.
    std::vector<TagLib::String> held;
    TagLib::String name;
    for (const auto &[mapKey, item] : tag->itemListMap()) {
        if (item.type() == TagLib::APE::Item::Text && apePropertyOf(item.key()) == property) {
            held.push_back(mapKey);
            // With both a DATE and a YEAR item present, the first in map order lends its name and
            // both are removed, leaving one item for the property.
            if (name.isEmpty())
                name = item.key();
        }
    }
    if (name.isEmpty())
        name = apeItemNameOf(property);
    // Has to come before the removals, so that a refused name leaves the tag untouched.
    if (!TagLib::APE::Tag::checkKey(name))
        return false;
    for (const auto &mapKey : held)
        tag->removeItem(mapKey);
    if (!values.isEmpty())
        tag->setItem(name, TagLib::APE::Item(name, values));
    return true;
}

std::string renderedApeTag(TagLib::APE::Tag *tag)
{
    if (!tag)
        return {};
    const TagLib::ByteVector bytes = tag->render();
    return std::string(bytes.data(), bytes.size());
}

std::vector<std::string> apeDifference(TagLib::APE::Tag *opened, const TagLib::PropertyMap &expected,
                                       TagLib::APE::Tag *saved, const std::set<std::string> &changed)
{
    std::vector<std::string> differing;
    const TagLib::APE::ItemListMap none;
    const TagLib::APE::ItemListMap &after = saved ? saved->itemListMap() : none;
    if (opened) {
        for (const auto &[mapKey, item] : opened->itemListMap()) {
            // Cover items follow PICTURE; other items count as edited only if they are text, since
            // setApeProperty replaces no other type.
            const bool edited = apeCoverItem(item.key())
                ? changed.count("PICTURE") > 0
                : item.type() == TagLib::APE::Item::Text && changed.count(apePropertyOf(item.key()).to8Bit(true)) > 0;
            if (edited)
                continue;
            const auto found = after.find(mapKey);
            if (found == after.end() || found->second.render() != item.render())
                differing.push_back("its APEv2 item " + item.key().to8Bit(true) + " " + apeItemText(item)
                                    + " would read back as "
                                    + (found == after.end() ? std::string("nothing") : apeItemText(found->second)));
        }
    }
    for (const auto &key : changed) {
        if (key == "PICTURE")
            continue;
        const TagLib::String property(key, TagLib::String::UTF8);
        const auto found = expected.find(property);
        // A changed property absent from expected was removed, so it must read back as an empty
        // list.
        const TagLib::StringList meant = found == expected.end() ? TagLib::StringList() : found->second;
        const TagLib::StringList got = saved ? saved->properties()[property] : TagLib::StringList();
        if (meant != got)
            differing.push_back("its APEv2 tag's " + key + " " + quotedValues(meant) + " would read back as "
                                + quotedValues(got));
    }
    return differing;
}

} // namespace tags::helper
