#include "tags/running_saves.h"

#include <QCoroSignal>

namespace tags {

RunningSaves &RunningSaves::instance()
{
    static RunningSaves *saves = new RunningSaves; // lives until the process ends
    return *saves;
}

QCoro::Task<> RunningSaves::idle()
{
    while (m_count > 0)
        co_await qCoro(this, &RunningSaves::countChanged);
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
