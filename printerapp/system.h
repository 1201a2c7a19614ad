// The PAPPL system of the printer application: where its state lives in
// the platform root, where it listens (loopback only unless asked), its
// device scheme, drivers, filters and timers.
#pragma once

#include <pappl/pappl.h>

namespace k72app {

// The default port; "server-port" names another.
constexpr int kDefaultPort = 8672;

// PAPPL's system callback: options "server-port", "listen-hostname"
// ("loopback", the default: 127.0.0.1 and ::1; "*": every address; or one
// address), "log-file" ("-": stderr), "log-level", "spool-directory",
// "state-file", "max-document-size" (bytes), "message-boxes" ("web": the
// driver's message boxes of the jobs are answered in the web interface;
// "off", the default: they go to the desktop's session agent, if any).
pappl_system_t* create_system(int num_options, cups_option_t* options, void* data);

}  // namespace k72app
