/*
 * Passes requests from anywhere in the mobile interface to the views registered for them. The
 * setters share assign(), which keeps weak pointers and announces changes; operations go through
 * call() and state queries through flag(), both finding members by name at run time. No view state
 * is copied here, so back() asks the bars afresh each time before it picks its one step.
 */
#include "app/state/now_playing_mobile_notifier.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlEngine>
#include <QVariant>

#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcMobileNotifier, "sonarell.state.mobile")

namespace {

// Calls the view's method of that name with the arguments given (none or one
// number), when the view is there and has such a method.
void call(QObject *view, const char *name, const QVariant &argument = {})
{
    if (!view)
        return;
    const QMetaObject *meta = view->metaObject();
    // An invalid variant means no argument; a variant holding 0.0 is valid and still counts as
    // one.
    const int wanted = argument.isValid() ? 1 : 0;
    // The first method that matches in name and parameter count is the only one tried. A QML
    // function with an untyped parameter takes a QVariant, one declared with a real takes a
    // double; any other parameter type leaves ok false and is logged.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != name || method.parameterCount() != wanted)
            continue;
        bool ok = false;
        if (wanted == 0) {
            ok = method.invoke(view, Qt::DirectConnection);
        } else if (method.parameterMetaType(0) == QMetaType::fromType<QVariant>()) {
            ok = method.invoke(view, Qt::DirectConnection, Q_ARG(QVariant, argument));
        } else if (method.parameterMetaType(0) == QMetaType::fromType<double>()) {
            ok = method.invoke(view, Qt::DirectConnection, Q_ARG(double, argument.toDouble()));
        }
        if (!ok)
            qCWarning(lcMobileNotifier) << "could not call" << name << "on" << view;
        return;
    }
    qCWarning(lcMobileNotifier) << view << "has no method" << name;
}

// The view's flag of that name (a property); false without a view.
bool flag(QObject *view, const char *name)
{
    // A property the view lacks reads as an invalid variant, hence false, and unlike a missing
    // method it is not logged.
    return view && view->property(name).toBool();
}

} // namespace

NowPlayingMobileNotifier &NowPlayingMobileNotifier::instance()
{
    static NowPlayingMobileNotifier *notifier = new NowPlayingMobileNotifier;
    return *notifier;
}

NowPlayingMobileNotifier *NowPlayingMobileNotifier::create(QQmlEngine *, QJSEngine *)
{
    NowPlayingMobileNotifier *notifier = &instance();
    // Without this the QML engine would own the object and delete it with itself, while instance()
    // would go on handing it out.
    QJSEngine::setObjectOwnership(notifier, QJSEngine::CppOwnership);
    return notifier;
}

void NowPlayingMobileNotifier::assign(QPointer<QObject> &slot, QObject *view)
{
    if (slot == view)
        return;
    // A replaced view must no longer announce a change when it is destroyed later. For the view
    // still held, Qt clears the QPointer before it emits destroyed, so listeners to
    // registrationsChanged already read null.
    if (slot)
        disconnect(slot, &QObject::destroyed, this, nullptr);
    slot = view;
    if (view)
        connect(view, &QObject::destroyed, this, &NowPlayingMobileNotifier::registrationsChanged);
    emit registrationsChanged();
}

void NowPlayingMobileNotifier::setM3NowPlayingBar(QObject *view) { assign(m_m3Bar, view); }
void NowPlayingMobileNotifier::setM2NowPlayingBar(QObject *view) { assign(m_m2Bar, view); }
void NowPlayingMobileNotifier::setMediaLibraryScreen(QObject *view) { assign(m_screen, view); }
void NowPlayingMobileNotifier::setMediaLibraryShellRoute(QObject *view) { assign(m_shell, view); }

void NowPlayingMobileNotifier::showNowPlayingBar()
{
    call(m_shell, "mobileShowNowPlayingBar");
    call(m_screen, "mobileShiftMediaLibraryRefreshButton");
}

void NowPlayingMobileNotifier::hideNowPlayingBar()
{
    call(m_shell, "mobileHideNowPlayingBar");
    call(m_screen, "mobileUnshiftMediaLibraryRefreshButton");
}

void NowPlayingMobileNotifier::maximizeNowPlayingBar()
{
    call(m_m3Bar, "maximizeNowPlayingBar");
    call(m_m2Bar, "maximizeNowPlayingBar");
}

void NowPlayingMobileNotifier::minimizeNowPlayingBar()
{
    call(m_m3Bar, "minimizeNowPlayingBar");
    call(m_m2Bar, "minimizeNowPlayingBar");
}

void NowPlayingMobileNotifier::closeSlidingUpPanel()
{
    call(m_m3Bar, "closeSlidingUpPanel");
    call(m_m2Bar, "closeSlidingUpPanel");
}

bool NowPlayingMobileNotifier::maximized() const
{
    return flag(m_m3Bar, "maximized") || flag(m_m2Bar, "maximized");
}

bool NowPlayingMobileNotifier::slidingUpPanelOpened() const
{
    return flag(m_m3Bar, "slidingUpPanelOpened") || flag(m_m2Bar, "slidingUpPanelOpened");
}

void NowPlayingMobileNotifier::showBottomNavigationBar()
{
    call(m_shell, "mobileShowBottomNavigationBar");
}

void NowPlayingMobileNotifier::hideBottomNavigationBar()
{
    call(m_shell, "mobileHideBottomNavigationBar");
}

void NowPlayingMobileNotifier::setBottomNavigationBarVisibility(double fraction)
{
    // std::clamp would let NaN through, hence the finite test first. 1.4 becomes 1 and -0.2
    // becomes 0, but infinity also becomes 0, not 1.
    const double visible = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    call(m_shell, "mobileSetBottomNavigationBarVisibility", QVariant(visible));
}

bool NowPlayingMobileNotifier::back()
{
    // The panel is asked first, so each request undoes one layer: with a panel open on a grown
    // bar, the first closes the panel, the second shrinks the bar and the third returns false,
    // provided the bars update their flags in between.
    if (slidingUpPanelOpened()) {
        closeSlidingUpPanel();
        return true;
    }
    if (maximized()) {
        minimizeNowPlayingBar();
        emit shrunkByBack();
        return true;
    }
    return false;
}
