#include "platform/detail/resume.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>

namespace platform::detail {

void resumeLater(std::coroutine_handle<> handle, QThread *thread)
{
    // Any object living in the target thread can carry a queued call; the
    // thread's event dispatcher is one that exists exactly as long as the
    // thread can run queued calls at all.
    QObject *target = thread ? QAbstractEventDispatcher::instance(thread) : nullptr;
    if (!target)
        target = QCoreApplication::instance();
    if (!target) {
        // The application object has gone (the program is ending): the
        // caller is not resumed, as what it would go on with is being torn
        // down; its frame stays suspended until the process ends.
        if (QCoreApplication::closingDown())
            return;
        // No event loop at all (plain program without an application object):
        // resume at once; nothing else could ever do it.
        handle.resume();
        return;
    }
    QMetaObject::invokeMethod(target, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace platform::detail
