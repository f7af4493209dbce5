/*
 * Reads a window's saved geometry from a JSON store, applies it, and tracks later changes so they
 * can be written back. Window events and state changes feed m_normalGeometry through a 300 ms
 * timer, and m_lastMaximized directly; currentState() combines both with the live window into what
 * save() writes. restore() seeds the same two fields, so it belongs before the first show. Between
 * expectFullscreen() and endFullscreen() the tracked values are frozen against passing desktop
 * states. The coroutines can outlive the object or the window, so they check a QPointer after
 * waiting before they touch members.
 */
#include "window/window_state.h"

#include "platform/async.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>

#include <stdexcept>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcWindowState, "sonarell.window")

// How much of a window a screen must show for the user to reach it.
constexpr int kMinimumVisibleWidth = 64;
constexpr int kMinimumVisibleHeight = 32;

// An incomplete object makes fromJson() throw std::invalid_argument, which becomes "no state"
// here; other exceptions pass through to the caller.
std::optional<SavedWindowState> parseState(const QJsonDocument &document)
{
    if (!document.isObject())
        return std::nullopt;
    try {
        return SavedWindowState::fromJson(document.object());
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

// Text that is not valid JSON yields a null document, which parseState() rejects, so a damaged
// backup counts the same as a missing one.
std::optional<SavedWindowState> readBackup(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parseState(QJsonDocument::fromJson(file.readAll()));
}

// Tests for the absence of the three flags, since the normal state has no bit of its own. Other
// flags, such as Qt::WindowActive, do not matter.
bool isNormal(Qt::WindowStates states)
{
    return !(states & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

bool platformKnowsPositions()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The primary screen's area must come first: fitToScreens() moves an unreachable window onto the
// front entry.
QList<QRect> availableScreenAreas()
{
    QList<QRect> areas;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        areas.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen != QGuiApplication::primaryScreen())
            areas.append(screen->availableGeometry());
    }
    return areas;
}

} // namespace

QString WindowState::application()
{
    return QStringLiteral("com.brackenfold.sonarell");
}

QString WindowState::getStoragePath()
{
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty())
        return {};
    return QDir(home).filePath(QStringLiteral(".config/%1/WindowState.JSON").arg(application()));
}

WindowState::WindowState(QQuickWindow *window, QString storagePath, QObject *parent)
    : QObject(parent),
      m_window(window),
      m_storagePath(std::move(storagePath)),
      m_positionsKnown(platformKnowsPositions())
{
    if (!m_storagePath.isEmpty())
        m_storage = std::make_unique<platform::JsonStore>(m_storagePath);
    // Each start() on a running timer begins the wait again, so a burst of moves and resizes gives
    // one commit, 300 ms after the last of them.
    m_normalGeometryCommit.setSingleShot(true);
    m_normalGeometryCommit.setInterval(300);
    connect(&m_normalGeometryCommit, &QTimer::timeout, this, &WindowState::commitNormalGeometry);
    m_saveSoon.setSingleShot(true);
    m_saveSoon.setInterval(saveDelayMs);
    connect(&m_saveSoon, &QTimer::timeout, this, [this] {
        // The pointer is a parameter rather than a capture: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension.
        platform::runDetached([](QPointer<WindowState> self) -> QCoro::Task<> {
            if (!self || !self->m_window)
                co_return;
            try {
                co_await self->save();
            } catch (const std::exception &error) {
                qCWarning(lcWindowState).noquote() << "WindowState: the geometry could not be stored:" << error.what();
            }
        }(QPointer<WindowState>(this)), QStringLiteral("WindowState: storing the geometry"));
    });
    if (m_window) {
        m_window->installEventFilter(this);
        connect(m_window, &QWindow::windowStateChanged, this, &WindowState::onWindowStateChanged);
        // A window that is already visible may send no further Show event, so its geometry is
        // taken here.
        if (isNormal(m_window->windowStates()) && m_window->isVisible())
            m_normalGeometry = m_window->geometry();
    }
}

WindowState::~WindowState() = default;

QCoro::Task<std::optional<SavedWindowState>> WindowState::savedWindowState()
{
    if (!m_storage)
        co_return std::nullopt;
    // What the rest needs is copied first: the object may be gone by the time
    // the read completes, and nothing after the co_await touches it.
    const QString storagePath = m_storagePath;
    const QString backupPath = m_storage->backupPath();
    // Arguments are named and moved: GCC 12 destroys temporaries (and copied
    // arguments) of a co_await expression twice.
    QJsonDocument fallback{QJsonObject()};
    const QJsonDocument document = co_await m_storage->read(std::move(fallback));
    if (auto state = parseState(document))
        co_return state;
    // The store falls back to the backup only when the file does not parse;
    // a file that parses yet holds no complete geometry gets the backup too.
    if (QFile::exists(storagePath)) {
        if (auto backup = readBackup(backupPath)) {
            qCWarning(lcWindowState).noquote()
                << "WindowState:" << storagePath << "holds no complete geometry; using its backup";
            co_return backup;
        }
        qCWarning(lcWindowState).noquote() << "WindowState:" << storagePath << "holds no complete geometry";
    }
    // Without a state file this is reached silently, with no warning logged.
    co_return std::nullopt;
}

QRect WindowState::fitToScreens(const QRect &geometry, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return geometry;
    // The overlap must reach 64 x 32 on a single screen; parts on several screens are not added
    // up. On one 800 x 600 screen at 0,0, a 400 x 300 window at 736,100 still shows 64 columns and
    // stays. At 780,100 it shows 20 and is moved to 200,150. A window narrower than 64 or lower
    // than 32 is always moved.
    for (const QRect &screen : screens) {
        const QRect visible = screen.intersected(geometry);
        if (visible.width() >= kMinimumVisibleWidth && visible.height() >= kMinimumVisibleHeight)
            return geometry;
    }
    const QRect &primary = screens.front();
    QRect moved(QPoint(), geometry.size().boundedTo(primary.size()));
    moved.moveCenter(primary.center());
    return moved;
}

QCoro::Task<std::optional<SavedWindowState>> WindowState::restore()
{
    const QPointer<WindowState> self(this);
    const std::optional<SavedWindowState> saved = co_await savedWindowState();
    // self is tested first because m_window is itself a member of the object that may be gone.
    if (!self || !saved || !m_window)
        co_return saved;
    QRect geometry = saved->rect();
    // An empty or negative size is still returned to the caller but never applied, and
    // geometryRestored() stays false.
    if (geometry.width() <= 0 || geometry.height() <= 0)
        co_return saved;
    if (m_positionsKnown) {
        geometry = fitToScreens(geometry, availableScreenAreas());
        m_window->setGeometry(geometry);
    } else {
        if (QScreen *primary = QGuiApplication::primaryScreen())
            geometry.setSize(geometry.size().boundedTo(primary->availableSize()));
        m_window->resize(geometry.size());
    }
    m_normalGeometry = geometry;
    m_geometryRestored = true;
    m_normalGeometryCommit.stop();
    // Set before the window is maximised, so onWindowStateChanged() sees no difference and does
    // not schedule a write of what was just read.
    m_lastMaximized = saved->maximized;
    if (saved->maximized) {
        // QWindow::show() resets a state set beforehand, so the window is
        // maximised as it is shown, before it is mapped.
        if (m_window->isVisible())
            m_window->showMaximized();
        else
            m_maximizeOnShow = true;
    }
    co_return saved;
}

// The live geometry counts only in the normal state outside full screen; otherwise the last
// committed one is used, then the saved one. A window maximised to 800 x 600 from 500 x 300 thus
// gives 500 x 300 with maximized true. Minimised or full screen, the flags do not tell what the
// window returns to, so m_lastMaximized answers.
SavedWindowState WindowState::currentState(const std::optional<SavedWindowState> &saved) const
{
    const Qt::WindowStates states = m_window ? m_window->windowStates() : Qt::WindowStates();
    QRect geometry;
    if (m_window && isNormal(states) && !m_inFullscreen)
        geometry = m_window->geometry();
    else if (m_normalGeometry)
        geometry = *m_normalGeometry;
    else if (saved)
        geometry = saved->rect();
    else if (m_window)
        geometry = m_window->geometry();
    const bool maximized = (states & (Qt::WindowFullScreen | Qt::WindowMinimized)) || m_inFullscreen
        ? m_lastMaximized
        : bool(states & Qt::WindowMaximized);
    SavedWindowState state{
        .x = geometry.x(), .y = geometry.y(), .width = geometry.width(), .height = geometry.height(),
        .maximized = maximized};
    if (!m_positionsKnown) {
        state.x = saved ? saved->x : 0;
        state.y = saved ? saved->y : 0;
    }
    return state;
}

QCoro::Task<> WindowState::save()
{
    if (!m_storage)
        throw std::runtime_error("WindowState: no storage path (HOME is not set)");
    if (!m_window)
        throw std::runtime_error("WindowState: the window is gone");
    const QPointer<WindowState> self(this);
    const std::optional<SavedWindowState> saved = co_await savedWindowState();
    if (!self || !m_window)
        throw std::runtime_error("WindowState: the window is gone");
    // Taken after the read, so it includes changes made to the window while the read was pending.
    const SavedWindowState state = currentState(saved);
    const QByteArray text = QJsonDocument(state.toJson()).toJson(QJsonDocument::Compact);
    QJsonDocument document(state.toJson());
    co_await m_storage->write(std::move(document));
    qCDebug(lcWindowState).noquote() << "WindowState.save:" << QString::fromUtf8(text);
}

bool WindowState::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (isNormal(m_window->windowStates()) && !m_inFullscreen)
            m_normalGeometryCommit.start();
    } else if (watched == m_window && event->type() == QEvent::Show) {
        // The geometry the window is first shown with, until a move or
        // resize of the user's replaces it.
        if (!m_normalGeometry && isNormal(m_window->windowStates()))
            m_normalGeometry = m_window->geometry();
        // The flag is cleared even when the window is shown full screen, so a later show does not
        // maximise it unexpectedly.
        if (std::exchange(m_maximizeOnShow, false) && !(m_window->windowStates() & Qt::WindowFullScreen))
            m_window->setWindowStates(m_window->windowStates() | Qt::WindowMaximized);
    }
    return QObject::eventFilter(watched, event);
}

// The parameter is ignored in favour of windowStates(), which can hold several flags at once.
// Leaving the normal state cancels a pending commit, so a resize reported just before the
// maximised state is not stored as normal geometry. m_window must be set.
void WindowState::onWindowStateChanged(Qt::WindowState)
{
    const Qt::WindowStates states = m_window->windowStates();
    if (m_inFullscreen) {
        m_normalGeometryCommit.stop();
        return;
    }
    if (!isNormal(states))
        m_normalGeometryCommit.stop();
    else
        m_normalGeometryCommit.start();
    if (!(states & (Qt::WindowFullScreen | Qt::WindowMinimized))) {
        const bool maximized = bool(states & Qt::WindowMaximized);
        if (std::exchange(m_lastMaximized, maximized) != maximized)
            changed();
    }
}

// Call it before the window changes state, while its normal geometry can still be read. Repeated
// calls do nothing until endFullscreen().
void WindowState::expectFullscreen()
{
    // A move or resize of a moment ago is not committed yet: the geometry
    // the window has now is the one to give back and to save meanwhile.
    if (!std::exchange(m_inFullscreen, true) && m_window && isNormal(m_window->windowStates())
        && m_window->isVisible()) {
        m_normalGeometryCommit.stop();
        const QRect geometry = m_window->geometry();
        if (std::exchange(m_normalGeometry, geometry) != geometry)
            changed();
    }
}

void WindowState::endFullscreen()
{
    if (!std::exchange(m_inFullscreen, false) || !m_window)
        return;
    // The flag is already cleared here, so the handler evaluates the present state instead of
    // returning early.
    onWindowStateChanged(m_window->windowState());
}

void WindowState::commitNormalGeometry()
{
    // The state is checked again because it may have changed while the timer ran.
    if (!m_window || !isNormal(m_window->windowStates()))
        return;
    const QRect geometry = m_window->geometry();
    // The first commit counts as a change too, since an empty optional differs from any rectangle.
    if (std::exchange(m_normalGeometry, geometry) != geometry)
        changed();
}

// Switching it off also drops a write still waiting; switching it on schedules nothing until the
// next change.
void WindowState::setSavingOnChange(bool on)
{
    m_savingOnChange = on;
    if (!on)
        m_saveSoon.stop();
}

// Restarts the 500 ms wait, so a move ending at 0 ms is committed at about 300 ms and written from
// about 800 ms if nothing else changes.
void WindowState::changed()
{
    if (m_savingOnChange && m_storage && m_window)
        m_saveSoon.start();
}
