#pragma once

#include "app/ui/router/router.h"
#include "app/utils/window/navigation_history.h"

#include <QObject>

// The history's view of the application's router; connectTo() feeds it
// every change of the router. The caller links the router's library.
namespace routernavigator {

inline NavigationHistory::Navigator over(Router &router)
{
    return {
        .snapshot = [&router] { return router.snapshot(); },
        .canPop = [&router] { return router.canPop(); },
        .pop = [&router] { router.pop(); },
        .push = [&router](const RouteSnapshot &entry) { return router.push(entry.location(), entry.extra); },
    };
}

inline void connectTo(Router &router, NavigationHistory &history)
{
    QObject::connect(&router, &Router::changed, &history, &NavigationHistory::routeChanged);
    history.routeChanged();
}

} // namespace routernavigator
