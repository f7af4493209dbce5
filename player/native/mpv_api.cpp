/*
 * Opens libmpv with the dynamic loader and binds its client functions into a table of pointers.
 * load() hands out a table only when all the symbols were found and the major interface version
 * matches, and keeps it by path for later calls. current() gives the override if one is set,
 * otherwise the table for the path that NativeLibrary recorded.
 */
#include "player/native/mpv_api.h"

#include "player/errors.h"
#include "player/native/native_library.h"

#include <QFile>
#include <QHash>
#include <QStringList>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

namespace player {

namespace {

QString loaderError()
{
    // dlerror clears its message when read, so it is called once here, and directly after the call
    // that failed.
    const char *text = dlerror();
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown loader error");
}

} // namespace

std::shared_ptr<const MpvApi> MpvApi::load(const QString &path)
{
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const MpvApi>> tables;
    // Held for the whole load, so that two threads asking for the same path do not both open and
    // bind the library.
    QMutexLocker locker(&mutex);
    if (auto cached = tables.value(path))
        return cached;

    dlerror();
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of playback; RTLD_LOCAL
    // keeps libmpv's symbols from serving libraries loaded later.
    void *library = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        throw LibraryError(loaderError());

    auto api = std::make_shared<MpvApi>();
    api->path = path;
    QStringList missing;
    // Takes the pointer type from the slot it fills. A missing name is collected instead of
    // thrown, so the error can list them all.
    auto bind = [&](auto &slot, const char *name) {
        dlerror();
        void *symbol = dlsym(library, name);
        if (!symbol)
            missing << QLatin1String(name);
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    bind(api->client_api_version, "mpv_client_api_version");
    bind(api->error_string, "mpv_error_string");
    bind(api->free, "mpv_free");
    bind(api->create, "mpv_create");
    bind(api->initialize, "mpv_initialize");
    bind(api->terminate_destroy, "mpv_terminate_destroy");
    bind(api->set_option_string, "mpv_set_option_string");
    bind(api->set_property, "mpv_set_property");
    bind(api->set_property_string, "mpv_set_property_string");
    bind(api->set_property_async, "mpv_set_property_async");
    bind(api->get_property, "mpv_get_property");
    bind(api->get_property_string, "mpv_get_property_string");
    bind(api->observe_property, "mpv_observe_property");
    bind(api->unobserve_property, "mpv_unobserve_property");
    bind(api->command_async, "mpv_command_async");
    bind(api->request_log_messages, "mpv_request_log_messages");
    bind(api->hook_add, "mpv_hook_add");
    bind(api->hook_continue, "mpv_hook_continue");
    bind(api->wait_event, "mpv_wait_event");
    bind(api->wakeup, "mpv_wakeup");
    bind(api->set_wakeup_callback, "mpv_set_wakeup_callback");
    bind(api->free_node_contents, "mpv_free_node_contents");
    if (!missing.isEmpty()) {
        dlclose(library);
        throw LibraryError(QStringLiteral("%1 is not a usable libmpv: missing %2").arg(path, missing.join(QStringLiteral(", "))));
    }
    // The major version of the client interface must match the header's.
    if ((api->client_api_version() >> 16) != (MPV_CLIENT_API_VERSION >> 16)) {
        dlclose(library);
        throw LibraryError(QStringLiteral("%1 has libmpv client API %2.%3; %4.x is needed")
                               .arg(path)
                               .arg(api->client_api_version() >> 16)
                               .arg(api->client_api_version() & 0xffff)
                               .arg(MPV_CLIENT_API_VERSION >> 16));
    }
    // Reached only after both checks: a failed load is not remembered, and a later call with the
    // same path tries again.
    tables.insert(path, api);
    return api;
}

namespace {
std::shared_ptr<const MpvApi> &overridden()
{
    static std::shared_ptr<const MpvApi> api;
    return api;
}
} // namespace

std::shared_ptr<const MpvApi> MpvApi::current()
{
    // Asked before requirePath, so with an override set no library search needs to have succeeded.
    if (overridden())
        return overridden();
    return load(NativeLibrary::requirePath());
}

void MpvApi::overrideCurrent(std::shared_ptr<const MpvApi> api)
{
    overridden() = std::move(api);
}

QString MpvApi::errorText(int status) const
{
    // Without a text the number itself is given, so a table with no error_string bound turns -4
    // into "-4".
    const char *text = error_string ? error_string(status) : nullptr;
    return text ? QString::fromUtf8(text) : QString::number(status);
}

} // namespace player
