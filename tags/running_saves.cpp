#include "tags/running_saves.h"

#include "platform/async.h"

namespace tags {

RunningSaves &RunningSaves::instance()
{
    static RunningSaves *saves = new RunningSaves; // lives until the process ends
    return *saves;
}

QCoro::Task<> RunningSaves::idle()
{
    // One save may end and another start in the same turn: two emissions,
    // one resumption.
    while (m_count > 0)
        co_await platform::nextEmission(this, &RunningSaves::countChanged);
}

RunningSaves::Scope::Scope()
{
    RunningSaves &saves = instance();
    ++saves.m_count;
    emit saves.countChanged(saves.m_count);
}

RunningSaves::Scope::~Scope()
{
    RunningSaves &saves = instance();
    --saves.m_count;
    emit saves.countChanged(saves.m_count);
}

} // namespace tags
