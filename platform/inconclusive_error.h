#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// A read that says nothing about what it read: the worker doing it died from
// an outside cause (killed, out of memory), or the system would not let it
// open its subject right now (no permission, a failing disk). Unlike a read
// that found its subject unusable, it leaves no result to keep: the caller
// stores nothing and tries again later.
class InconclusiveError : public std::runtime_error
{
public:
    explicit InconclusiveError(const std::string &what) : std::runtime_error(what) {}
};

} // namespace platform
