#pragma once

namespace SetExtensions {

// The other set when this one is empty, otherwise this one.
template <typename Set>
Set ifEmpty(const Set &set, const Set &other)
{
    return set.isEmpty() ? other : set;
}

} // namespace SetExtensions
