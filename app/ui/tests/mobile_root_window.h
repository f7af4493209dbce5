#pragma once

#include "app/core/media_library/application_media_library.h"
#include "testing/library_covers.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace mobiletest {

// The program's root view in a phone-sized window, with the dialogs' presenter.
inline const char *const kRootScene = R"(
import QtQuick
import QtQuick.Window
import Sonarell.Ui
import Sonarell.Utils

Window {
    width: 412
    height: 915
    visible: true
    Sonarell {
        objectName: "root"
        anchors.fill: parent
    }
    DialogPresenter {}
}
)";

// Loads the root view into a new engine whose covers come from the
// application's library (the default cover where a track has none); the
// exposed window, or nullptr.
inline QQuickWindow *loadRootWindow(std::unique_ptr<QQmlApplicationEngine> &engine)
{
    engine = std::make_unique<QQmlApplicationEngine>();
    testsupport::useLibraryCovers(engine.get());
    engine->loadData(kRootScene);
    if (engine->rootObjects().size() != 1)
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

} // namespace mobiletest
