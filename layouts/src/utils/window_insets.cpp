/*
 * Holds one process-wide set of insets whose setters share assign(), so changed() follows only a
 * real change.
 */
#include "layouts/src/utils/window_insets.h"

#include <QJSEngine>

WindowInsets &WindowInsets::instance()
{
    static auto *insets = new WindowInsets; // lives until the process ends
    return *insets;
}

WindowInsets *WindowInsets::create(QQmlEngine *, QJSEngine *)
{
    auto *insets = &instance();
    QJSEngine::setObjectOwnership(insets, QJSEngine::CppOwnership);
    return insets;
}

void WindowInsets::assign(qreal &field, qreal value)
{
    // With 0 as the first argument, NaN also ends up as 0.
    value = std::max<qreal>(0, value);
    if (field == value)
        return;
    field = value;
    emit changed();
}
