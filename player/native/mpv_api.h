#pragma once

#include <mpv/client.h>

#include <QString>

#include <memory>

namespace player {

// libmpv's client functions, looked up in a library opened at run time.
struct MpvApi
{
    QString path; // the path or file name it was opened through

    decltype(&::mpv_client_api_version) client_api_version = nullptr;
    decltype(&::mpv_error_string) error_string = nullptr;
    decltype(&::mpv_free) free = nullptr;
    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&::mpv_set_option_string) set_option_string = nullptr;
    decltype(&::mpv_set_property) set_property = nullptr;
    decltype(&::mpv_set_property_string) set_property_string = nullptr;
    decltype(&::mpv_set_property_async) set_property_async = nullptr;
    decltype(&::mpv_get_property) get_property = nullptr;
    decltype(&::mpv_get_property_string) get_property_string = nullptr;
    decltype(&::mpv_observe_property) observe_property = nullptr;
    decltype(&::mpv_unobserve_property) unobserve_property = nullptr;
    decltype(&::mpv_command_async) command_async = nullptr;
    decltype(&::mpv_request_log_messages) request_log_messages = nullptr;
    decltype(&::mpv_hook_add) hook_add = nullptr;
    decltype(&::mpv_hook_continue) hook_continue = nullptr;
    decltype(&::mpv_wait_event) wait_event = nullptr;
    decltype(&::mpv_wakeup) wakeup = nullptr;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback = nullptr;
    decltype(&::mpv_free_node_contents) free_node_contents = nullptr;

    // Opens libmpv at path (a path or a bare file name for the dynamic loader)
    // and binds every function. Throws LibraryError with the loader's message.
    // The library stays loaded for the rest of the process; tables are cached
    // per path.
    static std::shared_ptr<const MpvApi> load(const QString &path);

    // The table of the library that engine start-up found. Throws the
    // "Vivaplay.ensureInitialized must be called ..." error before that.
    static std::shared_ptr<const MpvApi> current();
    // Makes current() give this table (a test's wrapper around the real one)
    // to players built from now on; null restores the normal table.
    static void overrideCurrent(std::shared_ptr<const MpvApi> api);

    // libmpv's text for a status code.
    QString errorText(int status) const;
};

} // namespace player
