#pragma once

#include "app/core/configuration/configuration.h"
#include "app/core/media_library/application_media_library.h"
#include "app/localization/localization.h"
#include "app/utils/library_chrome/library_chrome.h"
#include "medialibrary/src/impl/filesystem/database.h"
#include "testing/library_covers.h"
#include "testing/wait_for.h"

#include <QDir>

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

// The settings, the fallback language and a library of `tracks` kept in
// `config` (which is made), with the library's chrome (no open); false when
// the library does not hold them all.
inline bool startLibrary(const QString &config, const QList<medialibrary::Track> &tracks)
{
    if (!QDir().mkpath(config))
        return false;
    qputenv("SONARELL_CACHE_DIRECTORY", config.toUtf8());
    testsupport::waitFor(Configuration::ensureInitialized());
    testsupport::waitFor(Localization::ensureInitialized(Localization::fallbackLanguage()));
    ApplicationMediaLibrary::Options options;
    options.cache = config;
    testsupport::waitFor(ApplicationMediaLibrary::ensureInitialized(options));
    testsupport::waitFor(ApplicationMediaLibrary::instance().initialLoad());
    ApplicationMediaLibrary &library = ApplicationMediaLibrary::instance();
    testsupport::waitFor(library.database().insertTracks(tracks));
    testsupport::waitFor(library.populate());
    LibraryChrome::Dependencies chrome;
    chrome.library = &library;
    chrome.configuration = &Configuration::instance();
    LibraryChrome::instance().setDependencies(std::move(chrome));
    return library.tracks().size() == tracks.size();
}

} // namespace mobiletest
