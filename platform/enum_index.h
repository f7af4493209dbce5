#pragma once

#include <QMetaEnum>

#include <optional>
#include <type_traits>

namespace platform {

// Enumerations stored by their index in declaration order. The number of
// values comes from QMetaEnum for a Q_ENUM, else from a function
// enumValueCount(E) declared beside the enumeration (found by lookup in its
// namespace):
//     enum class ThemeMode { system, light, dark };
//     constexpr int enumValueCount(ThemeMode) { return 3; }
template<typename E>
int enumCount()
{
    static_assert(std::is_enum_v<E>);
    if constexpr (QtPrivate::IsQEnumHelper<E>::Value)
        return QMetaEnum::fromType<E>().keyCount();
    else
        return enumValueCount(E{});
}

// The value at index in declaration order; none when out of range.
template<typename E>
std::optional<E> enumFromIndex(qint64 index)
{
    if (index < 0 || index >= enumCount<E>())
        return std::nullopt;
    if constexpr (QtPrivate::IsQEnumHelper<E>::Value)
        return E(QMetaEnum::fromType<E>().value(int(index)));
    else
        return E(int(index));
}

} // namespace platform
