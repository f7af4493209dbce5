#pragma once

namespace platform {

// Makes the process's local-time conversions cheap. With TZ unset, glibc
// looks at /etc/localtime again (a stat) at every conversion Qt makes, about
// 3.5 us each, which is most of the cost of reading a large library's time
// stamps; naming that same file in TZ gives the same zone, looked at once. A
// change of the system's zone is then seen at the next start. A TZ the user
// set is kept. Call at the start of main(), before any other thread runs
// (setting the environment is not thread-safe). Returns whether TZ was set.
bool pinLocalTimeZone();

} // namespace platform
