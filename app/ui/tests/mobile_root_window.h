#pragma once

#include "app/core/media_library/application_media_library.h"
#include "app/utils/covers/cover_image_provider.h"
#include "app/utils/covers/cover_resolver.h"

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
    CoverResolver::Environment covers;
    covers.library = &ApplicationMediaLibrary::instance();
    covers.defaultCoverFile = []() -> QCoro::Task<QString> {
        co_return co_await ApplicationMediaLibrary::instance().getDefaultCoverFile();
    };
    covers.coverFallback = [] { return false; };
    CoverResolver::instance().setEnvironment(std::move(covers));
    engine = std::make_unique<QQmlApplicationEngine>();
    engine->addImageProvider(CoverResolver::providerName, new CoverImageProvider(&CoverResolver::instance()));
    engine->loadData(kRootScene);
    if (engine->rootObjects().size() != 1)
        return nullptr;
    auto *window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
    return window && QTest::qWaitForWindowExposed(window) ? window : nullptr;
}

} // namespace mobiletest
