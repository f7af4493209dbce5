/*
 * Maps one anonymous page as readable and executable to learn whether the process may, and keeps
 * the first answer.
 */
#include "player/native/execmem_restriction.h"

#include <sys/mman.h>

namespace player {

namespace {
bool probe()
{
    void *page = mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        return true;
    munmap(page, 4096);
    return false;
}
} // namespace

bool isExecmemRestricted()
{
    static const bool restricted = probe();
    return restricted;
}

} // namespace player
